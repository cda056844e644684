// Test doubles of the platform services: a console that records what is written, a
// keyboard fed from a list, a command interpreter and an interrupt control that record
// what they are told, and a file system and a listing store in memory.
#ifndef KORVANE_TESTS_SUPPORT_FAKE_PLATFORM_H_
#define KORVANE_TESTS_SUPPORT_FAKE_PLATFORM_H_

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/command_interpreter.h"
#include "platform/console_output.h"
#include "platform/file_system.h"
#include "platform/interrupts.h"
#include "platform/key_source.h"
#include "platform/platform.h"
#include "platform/run_lock.h"
#include "platform/run_report.h"
#include "support/memory_file_system.h"
#include "support/memory_listing_store.h"

namespace korvane {

// Records the console text; a beep shows as "<BEL>".
class RecordingConsole : public ConsoleOutput {
 public:
  void write(std::string_view text) override { text_ += text; }
  void beep() override { text_ += "<BEL>"; }
  void flush() override { ++flushes_; }

  const std::string& text() const { return text_; }
  int flushes() const { return flushes_; }

 private:
  std::string text_;
  int flushes_ = 0;
};

// Hands out the given key codes one per poll, then 0 for ever.
class ScriptedKeys : public KeySource {
 public:
  explicit ScriptedKeys(std::vector<int> keys = {}) : keys_(keys.begin(), keys.end()) {}
  int pollKey() override {
    ++polls_;
    if (keys_.empty()) return 0;
    int key = keys_.front();
    keys_.pop_front();
    return key;
  }
  int polls() const { return polls_; }

 private:
  std::deque<int> keys_;
  int polls_ = 0;
};

class RecordingInterrupts : public Interrupts {
 public:
  void noteScratchFile(const std::string& dosPath) override {
    scratch_.push_back(dosPath);
  }
  void holdInterrupts() override { events_ += "hold;"; }
  void releaseInterrupts() override { events_ += "release;"; }

  const std::vector<std::string>& scratchFiles() const { return scratch_; }
  const std::string& events() const { return events_; }

 private:
  std::vector<std::string> scratch_;
  std::string events_;
};

// Records every command line. Without an effect it carries none out; a test that
// needs a line to act (write VER.TMP, make a copy, fail to start) sets one, which
// sees each line after it is recorded and says what run returns.
class RecordingInterpreter : public CommandInterpreter {
 public:
  using Effect = std::function<Status(const std::string& commandLine)>;

  bool isBuiltIn() const override { return builtIn_; }
  // Whether the run takes this interpreter for the program's own command layer.
  void setBuiltIn(bool builtIn) { builtIn_ = builtIn; }
  // DOS's limits unless a test sets others.
  CommandLimits commandLimits() const override { return limits_; }
  void setCommandLimits(CommandLimits limits) { limits_ = limits; }
  // What lastExtraction() answers after every line; kUnknown unless a test sets it.
  ExtractionOutcome lastExtraction() const override { return extraction_; }
  void setLastExtraction(ExtractionOutcome outcome) { extraction_ = std::move(outcome); }

  Status run(const std::string& commandLine) override {
    lines_.push_back(commandLine);
    return effect_ ? effect_(commandLine) : Status::Ok();
  }
  void setEffect(Effect effect) { effect_ = std::move(effect); }
  const std::vector<std::string>& lines() const { return lines_; }

  void prefetch(const std::string& commandLine) override {
    prefetched_.push_back(commandLine);
  }
  // The lines announced for later, in order.
  const std::vector<std::string>& prefetched() const { return prefetched_; }
  bool readsAhead() const override { return readsAhead_; }
  void setReadsAhead(bool readsAhead) { readsAhead_ = readsAhead; }

 private:
  std::vector<std::string> lines_;
  std::vector<std::string> prefetched_;
  Effect effect_;
  bool builtIn_ = false;
  bool readsAhead_ = true;
  CommandLimits limits_ = kDosCommandLimits;
  ExtractionOutcome extraction_;
};

// Grants the locks, or answers as a test tells it.
class ScriptedLock : public RunLock {
 public:
  Outcome take(const std::string& listingDosPath, bool currentDirectoryToo) override {
    taken_.push_back(listingDosPath);
    currentDirectoryToo_ = currentDirectoryToo;
    return outcome_;
  }
  std::string why() override { return why_; }
  std::string currentDirectory() override { return "/srv/bbs/work"; }

  void setOutcome(Outcome outcome, std::string why = "") {
    outcome_ = outcome;
    why_ = std::move(why);
  }
  const std::vector<std::string>& taken() const { return taken_; }
  bool currentDirectoryToo() const { return currentDirectoryToo_; }

 private:
  Outcome outcome_ = Outcome::kTaken;
  std::string why_;
  bool currentDirectoryToo_ = false;
  std::vector<std::string> taken_;
};

// Keeps the records of a report that was asked for; none is, unless a test says so.
class RecordingReport : public RunReport {
 public:
  bool requested() const override { return requested_; }
  Status open() override {
    ++opens_;
    return openFailure_;
  }
  std::string hostPath(const std::string& dosPath) override { return "/host/" + dosPath; }
  Status write(std::string_view line) override {
    if (!writeFailure_.ok()) return writeFailure_;
    lines_.emplace_back(line);
    return Status::Ok();
  }
  void prepareInterruptRecord(std::string_view before, std::string_view middle,
                              std::string_view after) override {
    interruptRecord_ = std::string(before) + "<STATUS>" + std::string(middle) +
                       "<SIGNAL>" + std::string(after);
  }

  void request(Status openFailure = Status::Ok()) {
    requested_ = true;
    openFailure_ = std::move(openFailure);
  }
  void failWrites(Status failure) { writeFailure_ = std::move(failure); }
  const std::vector<std::string>& lines() const { return lines_; }
  const std::string& interruptRecord() const { return interruptRecord_; }
  int opens() const { return opens_; }

 private:
  bool requested_ = false;
  Status openFailure_;
  Status writeFailure_;
  std::vector<std::string> lines_;
  std::string interruptRecord_;
  int opens_ = 0;
};

// The doubles above, put together as one platform.
struct FakePlatform {
  RecordingConsole console;
  ScriptedKeys keys;
  MemoryFileSystem files;
  MemoryListingStore listings{files};
  RecordingInterpreter interpreter;
  RecordingInterrupts interrupts;
  ScriptedLock locks;
  RecordingReport report;
  Platform platform{console,     keys,       files, listings,
                    interpreter, interrupts, locks, report};
};

}  // namespace korvane

#endif  // KORVANE_TESTS_SUPPORT_FAKE_PLATFORM_H_
