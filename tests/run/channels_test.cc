/*
 * Checks, against files kept in memory, that a channel holds one file at a time and keeps its
 * place when a second open is refused. The fixture puts in two small files before each test; the
 * tests open channels on them and read on after the refusal to see what it left behind. A channel
 * has to be closed before it can take another file.
 */
#include "run/channels.h"

#include <gtest/gtest.h>

#include <string>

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
  // "one" is already read, so getting "two" afterwards shows that the refused open changed neither
  // the file nor the place in it.
  Status s = text.open(files_, "B.TXT");
  EXPECT_FALSE(s.ok());
  EXPECT_EQ(s.message(), "opening B.TXT: the channel still holds A.TXT");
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
  // B.TXT holds two bytes, so this third read succeeds and reports the end through got.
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
  EXPECT_TRUE(out.close().ok());
  EXPECT_EQ(files_.files["C.TXT"], "entry\r\n");
  ASSERT_TRUE(text.open(files_, "C.TXT").ok());
  text.close();
  EXPECT_TRUE(text.open(files_, "A.TXT").ok());
}

}  // namespace
}  // namespace korvane
