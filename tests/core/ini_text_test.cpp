// The settings file's encodings: UTF-16 files read with the same rules and
// written back in their own encoding, and files in an 8-bit code page.
// Portable: also run on Windows, through its own storage.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "CoreHarness.h"
#include "IniFile.h"
#include "IniText.h"
#include "LatinCodePage.h"

namespace tessary::test {
namespace {

std::string Utf16(const std::u16string& text, bool bigEndian) {
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t unit : text) {
    const char hi = static_cast<char>(unit >> 8), lo = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? hi : lo;
    bytes += bigEndian ? lo : hi;
  }
  return bytes;
}

std::u16string Repeat(const std::u16string& piece, std::size_t times) {
  std::u16string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

std::string Repeat(const std::string& piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

std::u16string WithLineEnds(std::u16string text, bool crlf) {
  if (crlf) return text;
  std::u16string out;
  for (const char16_t c : text)
    if (c != u'\r') out += c;
  return out;
}

struct Layout {
  const char* name;
  bool bigEndian;
  bool crlf;
};
constexpr Layout kLayouts[] = {
    {"UTF-16LE CRLF", false, true},
    {"UTF-16LE LF", false, false},
    {"UTF-16BE CRLF", true, true},
    {"UTF-16BE LF", true, false},
};

TEST(Utf16Settings, ReadWithTheSameRules) {
  const std::u16string text =
      u"; Tessary\r\n"
      u"[Work]\r\n"
      u"  IPMask = 192.0.2. \r\n"
      u"PrinterName=\"B\u00fcro \u03a9\"\r\n"
      u"[Home]\r\n"
      u"IPMask=" + Repeat(u"\u0416", 2048) + u"\r\n"
      u"PrinterName=" + Repeat(u"\u6d4b", 2047) + u"\r\n"
      u"[Settings]\r\n"
      u"CheckInterval=0x1E\r\n"
      u"ExitOnSwitch=2\r\n"
      u"BalloonNotify=no\r\n"
      u"Emoji=\U0001F5A8 Laser\r\n"
      u"Long=" + Repeat(u"\U0001F5A8", 2048) + u"\r\n";
  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(layout.name);
    TempDir dir;
    const std::string path = (dir.Path() / "Tessary.ini").string();
    WriteBytes(path, Utf16(WithLineEnds(text, layout.crlf), layout.bigEndian));
    const TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("Work", "IPMask", ""), "192.0.2.");
    EXPECT_EQ(ini.ReadString("work", "printername", ""), "B\u00fcro \u03a9");
    EXPECT_EQ(ini.ReadString("Home", "IPMask", ""), Repeat("\u0416", 2047));
    EXPECT_EQ(ini.ReadString("Home", "PrinterName", ""), Repeat("\u6d4b", 2047));
    EXPECT_EQ(ini.ReadInteger("Settings", "CheckInterval", 60), 30);
    EXPECT_TRUE(ini.ReadBool("Settings", "ExitOnSwitch", false));
    EXPECT_TRUE(ini.ReadBool("Settings", "BalloonNotify", true));
    EXPECT_EQ(ini.ReadString("Settings", "Emoji", ""), "\U0001F5A8 Laser");
    EXPECT_EQ(ini.ReadString("Settings", "Long", ""), Repeat("\U0001F5A8", 2047));
    EXPECT_EQ(ini.ReadString("Settings", "Missing", "none"), "none");
  }
}

// A write changes its own line or adds one, in the file's encoding, and
// keeps every other unit: lone surrogates and an odd last byte included.
TEST(Utf16Settings, WriteKeepsTheEncodingAndEveryOtherLine) {
  const std::u16string lone = {u'x', char16_t(0xD800), u'y', char16_t(0xDC00)};
  const std::u16string before =
      u"; \u03a9 settings " + lone + u"\r\n"
      u"[Work]\r\n"
      u"IPMask=192.0.2.\r\n"
      u"junk \u6d4b\r\n"
      u"[Home]\r\n"
      u"PrinterName=Laser\r\n";
  const std::u16string after =
      u"; \u03a9 settings " + lone + u"\r\n"
      u"[Work]\r\n"
      u"IPMask=203.0.113.\r\n"
      u"junk \u6d4b\r\n"
      u"PrinterName=B\u00fcro \U0001F5A8\r\n"
      u"[Home]\r\n"
      u"PrinterName=\"\uFFFDbad \"\r\n"
      u"[Settings]\r\n"
      u"CheckInterval=30\r\n";
  for (const Layout& layout : kLayouts) {
    for (const std::string odd : {"", "A"}) {
      SCOPED_TRACE(std::string(layout.name) + (odd.empty() ? "" : ", odd last byte"));
      TempDir dir;
      const std::string path = (dir.Path() / "Tessary.ini").string();
      const std::string old = Utf16(WithLineEnds(before, layout.crlf), layout.bigEndian) + odd;
      WriteBytes(path, old);
      TIniFile ini(path);
      ini.WriteString("Work", "IPMask", "192.0.2.");  // the same value: nothing written
      EXPECT_EQ(ReadBytes(path), old);
      ini.WriteString("Work", "IPMask", "203.0.113.");
      ini.WriteString("Work", "PrinterName", "B\u00fcro \U0001F5A8");
      ini.WriteString("Home", "PrinterName", "\xff" "bad ");  // not UTF-8
      ini.WriteInteger("Settings", "CheckInterval", 30);
      EXPECT_EQ(ReadBytes(path), Utf16(WithLineEnds(after, layout.crlf), layout.bigEndian) + odd);
      const TIniFile fresh(path);
      EXPECT_EQ(fresh.ReadString("Work", "PrinterName", ""), "B\u00fcro \U0001F5A8");
      EXPECT_EQ(fresh.ReadString("Work", "IPMask", ""), "203.0.113.");
    }
  }
}

using fake::kLatin;

TEST(CodePageSettings, DecodeAndEncode) {
  struct Case {
    const char* what;
    std::string bytes;
    const CodePage* codePage;
    TextEncoding encoding;
    std::string text;
  };
  std::string escaped = "[W]\r\nP=B\u00fcro";
  AppendEscapedByte(escaped, 0x81);
  const std::vector<Case> cases = {
      {"not UTF-8", "[W]\r\nP=B\xfcro\x81", &kLatin, TextEncoding::CodePage, escaped},
      {"no code page", "[W]\r\nP=B\xfcro\x81", nullptr, TextEncoding::Utf8, "[W]\r\nP=B\xfcro\x81"},
      {"valid UTF-8", "[W]\r\nP=B\xc3\xbcro", &kLatin, TextEncoding::Utf8, "[W]\r\nP=B\xc3\xbcro"},
      {"UTF-8 mark", "\xEF\xBB\xBFP=B\xfcro", &kLatin, TextEncoding::Utf8, "\xEF\xBB\xBFP=B\xfcro"},
      {"a surrogate's form is no UTF-8", "P=\xED\xA0\x80", &kLatin, TextEncoding::CodePage,
       "P=\xC3\xAD\xC2\xA0\xC2\x80"},
      {"UTF-16 mark only", "\xFF\xFE", &kLatin, TextEncoding::Utf16LE, "\xEF\xBB\xBF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FileText file = DecodeFileText(c.bytes, c.codePage);
    EXPECT_EQ(file.encoding, c.encoding);
    EXPECT_EQ(file.text, c.text);
    EXPECT_EQ(EncodeFileText(file, c.codePage), c.bytes);
  }
}

// Unchanged lines keep their bytes, undecodable ones included; a character
// the code page lacks turns the whole file into UTF-16LE, losing nothing.
TEST(CodePageSettings, WriteStaysInTheCodePageWhileItCan) {
  const std::string before = "; caf\xe9 \x8d\r\n[Work]\r\nPrinterName=B\xfcro\r\nIPMask=10.\r\n";
  FileText file = DecodeFileText(before, &kLatin);
  ASSERT_EQ(file.encoding, TextEncoding::CodePage);
  IniDocument doc(file.text);
  EXPECT_EQ(doc.Find("Work", "PrinterName"), "B\u00fcro");

  ASSERT_TRUE(doc.Set("Work", "PrinterName", "B\u00fcro"));  // start-up's rewrite
  EXPECT_EQ(doc.Text(), file.text);
  ASSERT_TRUE(doc.Set("Work", "IPMask", "192.0.2.\u00e9"));
  file.text = doc.Text();
  EXPECT_EQ(EncodeFileText(file, &kLatin),
            "; caf\xe9 \x8d\r\n[Work]\r\nPrinterName=B\xfcro\r\nIPMask=192.0.2.\xe9\r\n");

  ASSERT_TRUE(doc.Set("Work", "IPMask", "\u03a9"));
  file.text = doc.Text();
  const std::u16string unicode = u"; caf\u00e9 " + std::u16string(1, char16_t(0xDC8D)) +
                                 u"\r\n[Work]\r\nPrinterName=B\u00fcro\r\nIPMask=\u03a9\r\n";
  EXPECT_EQ(EncodeFileText(file, &kLatin), Utf16(unicode, false));
  const FileText again = DecodeFileText(EncodeFileText(file, &kLatin), &kLatin);
  EXPECT_EQ(IniDocument(again.text).Find("Work", "PrinterName"), "B\u00fcro");
}

// A UTF-8 file given a byte that is no UTF-8 would read in the code page
// next time: the byte becomes U+FFFD. With the mark, or with no code page,
// the file says what it is and the byte stays.
TEST(CodePageSettings, Utf8FileStaysUtf8) {
  struct Case {
    std::string before;
    const CodePage* codePage;
    std::string after;
  };
  for (const Case& c : {Case{"[W]\nP=B\u00fcro\n", &kLatin, "[W]\nP=B\u00fcro\nM=\uFFFDx\n"},
                        Case{"\xEF\xBB\xBF[W]\nP=B\u00fcro\n", &kLatin,
                             "\xEF\xBB\xBF[W]\nP=B\u00fcro\nM=\xffx\n"},
                        Case{"[W]\nP=B\u00fcro\n", nullptr, "[W]\nP=B\u00fcro\nM=\xffx\n"}}) {
    FileText file = DecodeFileText(c.before, c.codePage);
    ASSERT_EQ(file.encoding, TextEncoding::Utf8);
    IniDocument doc(file.text);
    ASSERT_TRUE(doc.Set("W", "M", "\xffx"));
    file.text = doc.Text();
    EXPECT_EQ(EncodeFileText(file, c.codePage), c.after);
  }
}

// A new or ASCII file takes a new character in the code page, as the profile
// functions read it, or becomes UTF-16LE when the code page lacks it; a file
// already holding UTF-8 stays UTF-8; without a code page all stays UTF-8.
TEST(CodePageSettings, NewCharacterInAnAsciiFile) {
  struct Case {
    const char* what;
    std::string before;
    const CodePage* codePage;
    std::string value;
    std::string after;
  };
  const std::vector<Case> cases = {
      {"new file", "", &kLatin, "B\u00fcro", "[W]\r\nP=B\xfcro\r\n"},
      {"ASCII file", "[W]\r\nP=x\r\n", &kLatin, "B\u00fcro", "[W]\r\nP=B\xfcro\r\n"},
      {"ASCII file, ASCII value", "[W]\r\nP=x\r\n", &kLatin, "y", "[W]\r\nP=y\r\n"},
      {"not in the code page", "[W]\r\nP=x\r\n", &kLatin, "\u03a9",
       Utf16(u"[W]\r\nP=\u03a9\r\n", false)},
      {"UTF-8 file", "; \u00e9\r\n[W]\r\nP=x\r\n", &kLatin, "B\u00fcro",
       "; \u00e9\r\n[W]\r\nP=B\u00fcro\r\n"},
      {"no code page", "", nullptr, "B\u00fcro", "[W]\r\nP=B\u00fcro\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FileText file = DecodeFileText(c.before, c.codePage);
    EXPECT_EQ(EncodeFileText(file, c.codePage), c.before);
    IniDocument doc(file.text);
    ASSERT_TRUE(doc.Set("W", "P", c.value));
    file.text = doc.Text();
    const std::string bytes = EncodeFileText(file, c.codePage);
    EXPECT_EQ(bytes, c.after);
    EXPECT_EQ(IniDocument(DecodeFileText(bytes, c.codePage).text).Find("W", "P"), c.value);
  }
}

}  // namespace
}  // namespace tessary::test
