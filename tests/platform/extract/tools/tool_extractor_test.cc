/*
 * Runs the real command-line archivers, one at a time, and checks what reaches the target
 * directory and what state each request ends in. The fixture's extract looks up the tool's form,
 * opens the archive and lets a ToolExtractor work into target_, then hands back the requests it
 * changed. Tests that try several tools share one target, so they must clear earlier output, or a
 * file left by one tool could pass for the work of the next. Where a test passes a MemberLister,
 * the archive's own headers have a say as well as the tool's list.
 */
#include "platform/extract/tools/tool_extractor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/unique_fd.h"
#include "platform/extract/extractor_chain.h"
#include "platform/extract/formats/lzh_header_reader.h"
#include "platform/extract/formats/zip_directory.h"
#include "platform/extract/members/member_writer.h"
#include "support/archive_test_support.h"
#include "support/lzh_writer.h"
#include "support/zip_writer.h"

namespace korvane {
namespace {

// Each real tool on its own, as its form in the chain table drives it.
class ExternalToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    source_ = work_.folder("src");
    ASSERT_TRUE(target_.open(work_.folder("target")).ok());
  }

  // The requests are taken by value, so the caller's stay as they were and only the returned copy
  // shows the new states. With storedMembers left null, nothing but the tool's own list tells
  // which members the archive holds.
  std::vector<MemberRequest> extract(std::string_view program,
                                     const std::string& archivePath,
                                     std::vector<MemberRequest> requests,
                                     ToolLocator locate = environmentToolLocator(),
                                     MemberLister storedMembers = nullptr) {
    const ToolForm* form = toolFormFor(program);
    EXPECT_NE(nullptr, form) << program;
    UniqueFd fd;
    ArchiveFile archive = openArchiveFile(archivePath, &fd);
    // Each call has its own 20 seconds, so a slow tool does not use up the time of the next one in
    // a loop.
    ToolBudget budget(std::chrono::seconds(20));
    ToolExtractor backend(*form, locate, budget, storedMembers);
    backend.extract(archive, requests, target_)
        .dropBecause("the tests look at what became of each request");
    return requests;
  }
  // The order of the names is kept, so r[0] in a test is the first name it asked for.
  std::vector<MemberRequest> wanted(std::vector<std::string> names) {
    std::vector<MemberRequest> requests(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) requests[i].wantedName = names[i];
    return requests;
  }
  std::string zipped(const std::vector<std::pair<std::string, std::string>>& members) {
    std::vector<std::string> args = {"-q", work_.file("TEST.ZIP")};
    for (const auto& [name, content] : members) {
      std::filesystem::create_directories(
          std::filesystem::path(source_ + "/" + name).parent_path());
      writeFile(source_ + "/" + name, content);
      args.push_back(name);
    }
    // zip runs inside source_ with relative names, so the members are stored with their folders
    // but without the path of the temporary directory.
    EXPECT_TRUE(runIn(source_, "zip", args));
    return work_.file("TEST.ZIP");
  }
  std::string written() { return contentsOf(target_.path()); }
  void clearTarget() {
    std::filesystem::remove_all(target_.path());
    std::filesystem::create_directories(target_.path());
    // The directory just created is a new one, though its path is the same, so target_ is opened
    // on it again.
    ASSERT_TRUE(target_.open(work_.file("target")).ok());
  }

  TempDirectory work_;
  std::string source_;
  TargetDirectory target_;
};

// Names with the characters tools take for wildcards are asked for exactly.
TEST_F(ExternalToolTest, MembersWithWildcardCharactersAreTakenExactly) {
  // All four members lie in folders, so the first match for each name should win: [x]/file_id.diz
  // and aXb/DESC.SDI. Taken as a pattern, [x] would mean the single letter x and miss its folder,
  // while a?b would match aXb as well.
  std::string archive = zipped({{"[x]/file_id.diz", "bracketed"},
                                {"a*b/FILE_ID.DIZ", "starred"},
                                {"aXb/DESC.SDI", "plain"},
                                {"a?b/DESC.SDI", "questioned"}});
  const struct {
    const char* program;
    const char* fileId;
    const char* desc;
  } cases[] = {{"unzip", "bracketed", "plain"},
               {"7zz", "bracketed", "plain"},
               {"unar", "bracketed", "plain"}};
  for (const auto& c : cases) {
    std::filesystem::remove_all(target_.path());
    std::filesystem::create_directories(target_.path());
    ASSERT_TRUE(target_.open(work_.file("target")).ok());
    ASSERT_TRUE(installed(c.program)) << c.program;
    extract(c.program, archive, wanted({"FILE_ID.DIZ", "DESC.SDI"}));
    EXPECT_EQ(c.fileId, readFile(target_.path() + "/FILE_ID.DIZ")) << c.program;
    EXPECT_EQ(c.desc, readFile(target_.path() + "/DESC.SDI")) << c.program;
  }
}

TEST_F(ExternalToolTest, AnEncryptedArchiveYieldsNothingAndNothingWaits) {
  for (const char* program : {"unzip", "7zz", "unar"}) {
    auto start = std::chrono::steady_clock::now();
    // The stored name is filled in beforehand, as an earlier extractor would leave it, so the tool
    // can be asked for the member directly.
    MemberRequest hinted;
    hinted.wantedName = "FILE_ID.DIZ";
    hinted.storedName = "FILE_ID.DIZ";
    std::vector<MemberRequest> r = extract(program, fixture("CRYPT.ZIP"), {hinted});
    // The 10 seconds lie below the 20 that extract allows. A tool that sat waiting for a password
    // until its budget ran out would therefore fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10))
        << program;
    // The state may be open or settled, since only a written member would be wrong.
    EXPECT_NE(RequestState::kWritten, r[0].state) << program;
    EXPECT_EQ("", written()) << program;
  }
}

// arj runs once, to extract, when the headers can be read inside; an archive they
// cannot be read from (here one behind a stub) is listed by arj as before. Either way
// the member at the top wins over one in a folder and over a folder of that name.
TEST_F(ExternalToolTest, ArjIsListedInsideUnlessItsLayoutIsUnusual) {
  // The real program's path is looked up before the wrapper below exists. The wrapper runs it by
  // that path and so does not find itself on the search path.
  std::string realArj = environmentToolLocator()("arj");
  ASSERT_FALSE(realArj.empty());
  // This makes a folder named like a wanted file, so the request for DESC.SDI has a match by name
  // but nothing to extract.
  std::filesystem::create_directories(source_ + "/DOCS/desc.sdi");
  writeFile(source_ + "/DOCS/file_id.diz", "in a folder\r\n");
  writeFile(source_ + "/FILE_ID.DIZ", "at the top\r\n");
  std::string plain = work_.file("T.ARJ");
  ASSERT_TRUE(runIn(source_, "arj", {"a", "-y", "-r", "-a1", plain, "*"}));
  std::string stubbed = work_.file("S.ARJ");
  // Eight bytes in front shift each header, so the archive no longer begins with one and arj has
  // to be asked for the list.
  writeFile(stubbed, "MZ stub " + readFile(plain));
  std::string tools = work_.folder("tools");
  std::string calls = work_.file("calls");
  // The wrapper writes down its first argument, which is arj's command letter, and then becomes
  // the real arj. The log thus reads "e" for a single extraction and "v", "e" when a listing came
  // first.
  writeScript(tools + "/arj",
              "echo \"$1\" >> " + calls + "\nexec " + realArj + " \"$@\"\n");
  const char* path = std::getenv("PATH");
  ToolLocator locate = searchPathLocator(tools + ":" + (path != nullptr ? path : ""));
  const struct {
    std::string archive;
    const char* calls;
  } cases[] = {{plain, "e\n"}, {stubbed, "v\ne\n"}};
  for (const auto& c : cases) {
    // The wrapper appends to its log, so the calls of the previous round have to go before this
    // one is counted.
    std::filesystem::remove(calls);
    std::filesystem::remove(target_.path() + "/FILE_ID.DIZ");
    std::vector<MemberRequest> r =
        extract("arj", c.archive, wanted({"file_id.diz", "DESC.SDI"}), locate);
    // The file carries the spelling that was asked for, file_id.diz, although the archive stores
    // FILE_ID.DIZ.
    EXPECT_EQ("at the top\r\n", readFile(target_.path() + "/file_id.diz")) << c.archive;
    EXPECT_EQ(RequestState::kWritten, r[0].state) << c.archive;
    EXPECT_EQ(RequestState::kSettled, r[1].state) << c.archive;  // only a folder
    EXPECT_EQ(c.calls, readFile(calls)) << c.archive;
  }
}

TEST_F(ExternalToolTest, LhasaArjAndArcFindNamesInAnyCase) {
  for (const char* tool : {"jlha", "arj", "arc"}) ASSERT_TRUE(installed(tool)) << tool;
  std::filesystem::create_directories(source_ + "/DOCS");
  writeFile(source_ + "/DOCS/file_id.diz", "in a folder\r\n");
  writeFile(source_ + "/Desc.Sdi", "mixed case\r\n");
  // In the arguments "@" stands for the archive's path, which is known only once the temporary
  // directory exists; the loop below puts it in.
  const struct {
    const char* program;
    const char* maker;
    std::vector<std::string> arguments;
    const char* archive;
  } cases[] = {
      {"lhasa", "jlha", {"a2q", "@", "DOCS/file_id.diz", "Desc.Sdi"}, "T.LZH"},
      {"7zz", "jlha", {"a2q", "@", "DOCS/file_id.diz", "Desc.Sdi"}, "T.LZH"},
      {"arj", "arj", {"a", "-y", "@", "DOCS/file_id.diz", "Desc.Sdi"}, "T.ARJ"},
      {"arc", "arc", {"a", "@", "Desc.Sdi"}, "T.ARC"},
      {"nomarch", "arc", {"a", "@", "Desc.Sdi"}, "T.ARC"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(target_.path());
    std::filesystem::create_directories(target_.path());
    ASSERT_TRUE(target_.open(work_.file("target")).ok());
    std::string archive = work_.file(c.archive);
    // Two rows share T.LZH and two share T.ARC. Without this the maker would find the archive of
    // the row before and update it instead of making a new one.
    std::filesystem::remove(archive);
    std::vector<std::string> arguments = c.arguments;
    for (std::string& a : arguments) {
      if (a == "@") a = archive;
    }
    ASSERT_TRUE(runIn(source_, c.maker, arguments)) << c.program;
    std::vector<MemberRequest> r =
        extract(c.program, archive, wanted({"FILE_ID.DIZ", "DESC.SDI"}));
    EXPECT_EQ("mixed case\r\n", readFile(target_.path() + "/DESC.SDI")) << c.program;
    // The number of arguments tells what the archive holds: more than three means that
    // DOCS/file_id.diz was packed too, while the arc rows have exactly three and pack only
    // Desc.Sdi. A new row has to fit this rule.
    if (c.arguments.size() > 3) {
      EXPECT_EQ("in a folder\r\n", readFile(target_.path() + "/FILE_ID.DIZ"))
          << c.program;
    } else {
      EXPECT_EQ(RequestState::kSettled, r[0].state) << c.program;  // the archive lacks it
    }
  }
}

// Every tool writes a member stored as a FIFO or device as a plain file, and their
// lists show it as one (7zz's ZIP list aside): told of the archive's own headers, the
// extractor hands no tool such a member, and the DESC.SDI beside it still comes.
TEST_F(ExternalToolTest, AMemberStoredAsNoRegularFileIsNotHandedToATool) {
  // The leading octal digits of each mode give the file type: 0010000 is a FIFO, 0020000 a
  // character device, 0040000 a folder, 0060000 a block device, 0120000 a symbolic link and
  // 0140000 a socket. The last three digits are ordinary permissions. Each archive also holds a
  // regular DESC.SDI, which has to come out whatever happens to its neighbour.
  const struct {
    const char* program;
    const char* archive;
    std::string bytes;
    MemberLister storedMembers;
  } cases[] = {
      {"unzip", "FIFO.ZIP",
       zipArchive({{"FILE_ID.DIZ", "fifo", kZipMadeOnUnix, zipUnixAttributes(0010644)},
                   {"DESC.SDI", "the real DESC.SDI"}}),
       listZipMembers},
      {"unar", "CHAR.ZIP",
       zipArchive({{"FILE_ID.DIZ", "device", kZipMadeOnUnix, zipUnixAttributes(0020644)},
                   {"DESC.SDI", "the real DESC.SDI"}}),
       listZipMembers},
      {"7zz", "SOCKET.ZIP",
       zipArchive({{"FILE_ID.DIZ", "socket", kZipMadeOnUnix, zipUnixAttributes(0140644)},
                   {"DESC.SDI", "the real DESC.SDI"}}),
       listZipMembers},
      {"lhasa", "FIFO0.LZH",
       lzhArchive(
           {{0, "FILE_ID.DIZ", "fifo", 0010644}, {0, "DESC.SDI", "the real DESC.SDI"}}),
       listLzhMembers},
      {"lhasa", "FOLDER1.LZH",
       lzhArchive(
           {{1, "FILE_ID.DIZ", "folder", 0040755}, {1, "DESC.SDI", "the real DESC.SDI"}}),
       listLzhMembers},
      {"7zz", "BLOCK2.LZH",
       lzhArchive(
           {{2, "FILE_ID.DIZ", "device", 0060644}, {2, "DESC.SDI", "the real DESC.SDI"}}),
       listLzhMembers},
      // libarchive gives up on a link without a target; lhasa writes it as a file.
      {"lhasa", "LINK2.LZH",
       lzhArchive(
           {{2, "FILE_ID.DIZ", "link", 0120777}, {2, "DESC.SDI", "the real DESC.SDI"}}),
       listLzhMembers},
      {"unar", "FIFO1.LZH",
       lzhArchive(
           {{1, "FILE_ID.DIZ", "fifo", 0010644}, {1, "DESC.SDI", "the real DESC.SDI"}}),
       listLzhMembers},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(installed(c.program)) << c.program;
    std::string archive = work_.file(c.archive);
    writeFile(archive, c.bytes);
    // Without the headers, the tool's own list decides.
    clearTarget();
    extract(c.program, archive, wanted({"FILE_ID.DIZ", "DESC.SDI"}));
    // Only 7zz's own list of a ZIP gives the socket away, so there the member is held back even
    // without the headers. In the other rows FILE_ID.DIZ does get written, which shows that the
    // second run's result is owed to the lister.
    bool toolTakesIt = std::string(c.archive) != "SOCKET.ZIP";
    EXPECT_EQ(toolTakesIt ? "DESC.SDI FILE_ID.DIZ" : "DESC.SDI", written())
        << c.program << " " << c.archive;
    // The run above may have left a FILE_ID.DIZ, which would spoil the check that the next one
    // writes none.
    clearTarget();
    std::vector<MemberRequest> r =
        extract(c.program, archive, wanted({"FILE_ID.DIZ", "DESC.SDI"}),
                environmentToolLocator(), c.storedMembers);
    EXPECT_EQ("DESC.SDI", written()) << c.program << " " << c.archive;
    EXPECT_EQ("the real DESC.SDI", readFile(target_.path() + "/DESC.SDI")) << c.program;
    // The request ends settled and not open: the name was found and turned down, so no further
    // tool needs to be asked for it.
    EXPECT_EQ(RequestState::kSettled, r[0].state) << c.program << " " << c.archive;
  }
}

// A stored name an earlier extractor read spares the list, but is not handed over
// when the archive also stores that name as something else than a regular file.
TEST_F(ExternalToolTest, AStoredNameTheArchiveAlsoHoldsAsAFifoIsNotHandedOver) {
  std::string archive = work_.file("TWICE.ZIP");
  // The regular member comes first and would be a good match by itself. A tool is asked by name,
  // though, and this name also covers the FIFO, so the member is given up altogether.
  writeFile(
      archive,
      zipArchive({{"FILE_ID.DIZ", "plain"},
                  {"FILE_ID.DIZ", "fifo", kZipMadeOnUnix, zipUnixAttributes(0010644)}}));
  for (const char* program : {"unzip", "7zz"}) {
    clearTarget();
    MemberRequest hinted;
    hinted.wantedName = "FILE_ID.DIZ";
    hinted.storedName = "FILE_ID.DIZ";
    // The stored name is already known here, so this shows that the lister is consulted even when
    // the tool's list is not needed.
    extract(program, archive, {hinted}, environmentToolLocator(), listZipMembers);
    EXPECT_EQ("", written()) << program;
  }
}

}  // namespace
}  // namespace korvane
