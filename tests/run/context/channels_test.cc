/*
 * Checks the text and byte channels that read files and the text channel that writes them, over a
 * file system in memory. Opening, reading and closing are tried in the orders that matter: a
 * second open while a file is held, a close without a file, and a new open after a close. The last
 * test mixes peekNewLines with readTextLine, which share one text: peeking shows lines ahead of
 * time without taking them from the reader.
 */
#include "run/context/channels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/memory_file_system.h"

namespace korvane {
namespace {

class ChannelsTest : public testing::Test {
 protected:
  void SetUp() override {
    files_.files["A.TXT"] = "one\r\ntwo";
    files_.files["B.TXT"] = "xy";
  }
  MemoryFileSystem files_;
};

TEST_F(ChannelsTest, OpeningAChannelThatHoldsAFileFailsAndKeepsIt) {
  TextInputChannel text;
  ASSERT_TRUE(text.open(files_, "A.TXT").ok());
  std::string line;
  ASSERT_TRUE(text.readTextLine(&line).ok());
  Status s = text.open(files_, "B.TXT");
  EXPECT_FALSE(s.ok());
  EXPECT_EQ(s.message(), "opening B.TXT: the channel still holds A.TXT");
  // The next line still comes from A.TXT, so the refused open has not moved the channel or put it
  // on B.TXT.
  ASSERT_TRUE(text.readTextLine(&line).ok());
  EXPECT_EQ(line, "two");

  ByteInputChannel bytes;
  ASSERT_TRUE(bytes.open(files_, "B.TXT").ok());
  bool got = false;
  unsigned char byte = 0;
  ASSERT_TRUE(bytes.readByte(&got, &byte).ok());
  EXPECT_FALSE(bytes.open(files_, "A.TXT").ok());
  ASSERT_TRUE(bytes.readByte(&got, &byte).ok());
  EXPECT_TRUE(got);
  EXPECT_EQ(byte, 'y');
  // The end of the file is no error: the status is ok and got turns false.
  ASSERT_TRUE(bytes.readByte(&got, &byte).ok());
  EXPECT_FALSE(got);

  TextOutputChannel out;
  ASSERT_TRUE(out.open(files_, "C.TXT").ok());
  EXPECT_FALSE(out.open(files_, "D.TXT").ok());
}

TEST_F(ChannelsTest, ClosingAClosedChannelDoesNothingAndAChannelCanBeReused) {
  TextInputChannel text;
  text.close();
  EXPECT_FALSE(text.isOpen());
  TextOutputChannel out;
  EXPECT_TRUE(out.close().ok());
  ASSERT_TRUE(out.open(files_, "C.TXT").ok());
  ASSERT_TRUE(out.writeLine("entry").ok());
  ASSERT_TRUE(out.close().ok());
  // A second close succeeds and must leave the written file as it is.
  EXPECT_TRUE(out.close().ok());
  EXPECT_EQ(files_.files["C.TXT"], "entry\r\n");
  ASSERT_TRUE(text.open(files_, "C.TXT").ok());
  text.close();
  EXPECT_TRUE(text.open(files_, "A.TXT").ok());
}

TEST_F(ChannelsTest, LinesReadAheadAreHandedOutOnceAndStillReadInOrder) {
  files_.files["C.TXT"] = "1\r\n2\r\n3\r\n4\r\n5";
  TextInputChannel text;
  ASSERT_TRUE(text.open(files_, "C.TXT").ok());
  std::vector<std::string> fresh;
  ASSERT_TRUE(text.peekNewLines(2, &fresh).ok());
  EXPECT_EQ(fresh, (std::vector<std::string>{"1", "2"}));
  // The same two lines are still unread, but both were handed out by the first peek, so nothing is
  // new.
  ASSERT_TRUE(text.peekNewLines(2, &fresh).ok());
  EXPECT_TRUE(fresh.empty());
  std::vector<std::string> read;
  for (;;) {
    bool atEnd = false;
    ASSERT_TRUE(text.atEndOfText(&atEnd).ok());
    if (atEnd) break;
    // The window counts three lines from the next unread one. Before "1" is read it covers 1 to 3,
    // of which 3 is new; before "2" it reaches 4, and before "3" it reaches 5. From then on it
    // holds lines already handed out.
    ASSERT_TRUE(text.peekNewLines(3, &fresh).ok());
    read.push_back("peek:" + std::to_string(fresh.size()));
    std::string line;
    ASSERT_TRUE(text.readTextLine(&line).ok());
    read.push_back(line);
  }
  // The window moves on with every line read: one new line comes into it each time,
  // none once the text has ended.
  EXPECT_EQ(read, (std::vector<std::string>{"peek:1", "1", "peek:1", "2", "peek:1", "3",
                                            "peek:0", "4", "peek:0", "5"}));
  EXPECT_TRUE(text.textEndsWithoutLineEnd());
}

}  // namespace
}  // namespace korvane
