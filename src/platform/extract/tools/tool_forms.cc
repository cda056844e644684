/*
 * Describes seven archivers as constant data. Each form's spans only point at the argument arrays,
 * which live as long as the program. A form's list and address belong together: the name or number
 * that the list yields must be what the extraction arguments accept. toolFormFor searches the
 * forms by program name.
 */
#include "platform/extract/tools/tool_forms.h"

#include "platform/extract/formats/arj_header_reader.h"

namespace korvane {

// The argument arrays have internal linkage; the forms are the ones declared in the
// header.
constexpr std::string_view kUnzipList[] = {"-Z1", "{archive}"};
// -o overwrites without asking and -j drops the stored folders, so docs/a.txt lands as a.txt in
// the current directory; of two members with the same last name part, the later replaces the
// earlier.
constexpr std::string_view kUnzipExtract[] = {"-qq", "-o", "-j", "{archive}",
                                              "{members}"};
// unzip: 2 and 3 are errors in the archive's format (a CRC among them), 51 an archive
// that ends early, 81 a method or encryption it lacks, 82 a wrong password.
constexpr ExitMeaning kUnzipExitMeanings[] = {
    {2, ExtractionReason::kDamaged},    {3, ExtractionReason::kDamaged},
    {51, ExtractionReason::kDamaged},   {81, ExtractionReason::kUnsupportedMethod},
    {82, ExtractionReason::kEncrypted},
};
// unzip reads member arguments as patterns, so a[1].txt must be passed as a\[1\].txt to mean that
// one name. Status 1 is a warning and counts as success.
const ToolForm kUnzipForm = {.program = "unzip",
                             .listProgram = "",
                             .listArguments = kUnzipList,
                             .memberList = MemberListFormat::kNamePerLine,
                             .extractArguments = kUnzipExtract,
                             .address = MemberAddress::kEscapedStoredName,
                             .takesStoredName = true,
                             .highestSuccess = 1,
                             .exitMeanings = kUnzipExitMeanings};

// -spd: member names hold no wildcards.
constexpr std::string_view kSevenZipList[] = {"l", "-slt", "--", "{archive}"};
// e leaves out the stored folders, -y answers every question and -o. writes to the current
// directory. After -- a name that begins with a dash is not read as a switch.
constexpr std::string_view kSevenZipExtract[] = {"e",   "-y", "-bd",       "-spd",
                                                 "-o.", "--", "{archive}", "{members}"};
const ToolForm kSevenZipForm = {.program = "7zz",
                                .listProgram = "",
                                .listArguments = kSevenZipList,
                                .memberList = MemberListFormat::kSevenZipTechnical,
                                .extractArguments = kSevenZipExtract,
                                .address = MemberAddress::kStoredName,
                                .takesStoredName = true,
                                .highestSuccess = 1};

// -nr keeps lsar from opening an archive found inside the archive. unar gets it too: the numbers
// of this list hold for its -i only while both programs count the same members.
constexpr std::string_view kUnarList[] = {"-nr", "-l", "{archive}"};
constexpr std::string_view kUnarExtract[] = {
    "-o", ".", "-f", "-q", "-D", "-nr", "-k", "skip", "-i", "{archive}", "{members}"};
const ToolForm kUnarForm = {.program = "unar",
                            .listProgram = "lsar",
                            .listArguments = kUnarList,
                            .memberList = MemberListFormat::kLsarLong,
                            .extractArguments = kUnarExtract,
                            .address = MemberAddress::kListedNumber,
                            .takesStoredName = false,
                            .highestSuccess = 0};

constexpr std::string_view kLhasaList[] = {"l", "{archive}"};
constexpr std::string_view kLhasaExtract[] = {"eqi", "{archive}", "{members}"};
// The arguments neither switch wildcards off nor escape them, so the address is the plain stored
// name, and a member named a*.txt is refused.
const ToolForm kLhasaForm = {.program = "lhasa",
                             .listProgram = "",
                             .listArguments = kLhasaList,
                             .memberList = MemberListFormat::kLhasaList,
                             .extractArguments = kLhasaExtract,
                             .address = MemberAddress::kStoredName,
                             .takesStoredName = false,
                             .highestSuccess = 0};

// -+: ARJ_SW is not read; -#: members by the numbers of the verbose list, which the
// reader of the headers gives without running arj for it.
constexpr std::string_view kArjList[] = {"v", "-+", "-y", "{archive}"};
constexpr std::string_view kArjExtract[] = {"e",  "-+",        "-y",       "-i",
                                            "-#", "{archive}", "{members}"};
// When listArjMembers fails, arj's own list takes its place. Both must give a member the same
// number, or -# would extract a different one.
const ToolForm kArjForm = {.program = "arj",
                           .listProgram = "",
                           .listArguments = kArjList,
                           .memberList = MemberListFormat::kArjVerbose,
                           .extractArguments = kArjExtract,
                           .address = MemberAddress::kListedNumber,
                           .takesStoredName = false,
                           .highestSuccess = 1,
                           .readMembers = listArjMembers};

constexpr std::string_view kNomarchExtract[] = {"{archive}", "{members}"};
const ToolForm kNomarchForm = {.program = "nomarch",
                               .listProgram = "",
                               .listArguments = {},
                               .memberList = MemberListFormat::kNamePerLine,
                               .extractArguments = kNomarchExtract,
                               .address = MemberAddress::kLowerCaseWantedName,
                               .takesStoredName = false,
                               .highestSuccess = 0};

constexpr std::string_view kArcList[] = {"l", "{archive}"};
constexpr std::string_view kArcExtract[] = {"eo", "{archive}", "{members}"};
const ToolForm kArcForm = {.program = "arc",
                           .listProgram = "",
                           .listArguments = kArcList,
                           .memberList = MemberListFormat::kArcList,
                           .extractArguments = kArcExtract,
                           .address = MemberAddress::kStoredName,
                           .takesStoredName = false,
                           .highestSuccess = 0};

namespace {

// toolFormFor finds only the forms in this table, so a new one must be added here as well as
// declared in the header.
constexpr const ToolForm* kToolForms[] = {&kUnzipForm, &kSevenZipForm, &kUnarForm,
                                          &kLhasaForm, &kArjForm,      &kNomarchForm,
                                          &kArcForm};

}  // namespace

// Compares the whole name, case included: "7zz" finds its form, while "7z" gives null, and so does
// "lsar", which is only a listProgram. The result points at a constant that the caller must not
// free.
const ToolForm* toolFormFor(std::string_view program) {
  for (const ToolForm* form : kToolForms) {
    if (form->program == program) return form;
  }
  return nullptr;
}

}  // namespace korvane
