#include <gtest/gtest.h>

#include <algorithm>

#include "text/cp932.h"
#include "text/recordfile.h"
#include "text/textutil.h"

TEST(Cp932, WindowsMappingBothWays) {
  struct Case { QByteArray bytes; QString text; } cases[] = {
      {QByteArray("\x5C", 1), QStringLiteral("\\")},
      {QByteArray("\x81\x7C", 2), QString(QChar(0xFF0D))},
      {QByteArray("\x81\x60", 2), QString(QChar(0xFF5E))},
      {QByteArray("\x96\xA2\x93\x6F\x98\x5E", 6), QStringLiteral("未登録")},
      {QByteArray("\xB6\xDE", 2), QStringLiteral("ｶﾞ")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cp932::decode(c.bytes), c.text);
    bool ok = false;
    EXPECT_EQ(cp932::encode(c.text, &ok), c.bytes);
    EXPECT_TRUE(ok);
  }
  EXPECT_FALSE(cp932::canEncode(QStringLiteral("한")));
  EXPECT_FALSE(cp932::canEncode(QString(QChar(0x2212))));
}

TEST(TextRecordFile, ReadsFieldsByTheConvention) {
  TextRecordFile f(QStringLiteral("t"),
                   QStringLiteral("\"a, b\",12,-3\r\n  plain text , 7 8\r\n\r\n\"\",0\r\n"));
  EXPECT_EQ(f.readText(), QStringLiteral("a, b"));
  EXPECT_EQ(f.readInt16(), 12);
  EXPECT_EQ(f.readInt32(), -3);
  EXPECT_EQ(f.line(), 2);
  EXPECT_EQ(f.readText(), QStringLiteral("plain text"));
  EXPECT_EQ(f.readInt16(), 7);  // a number ends at a blank
  EXPECT_EQ(f.readInt16(), 8);
  EXPECT_FALSE(f.atEnd());
  EXPECT_EQ(f.readText(), QString());  // blank line skipped before the field
  EXPECT_EQ(f.line(), 4);
  EXPECT_EQ(f.readInt16(), 0);
  EXPECT_TRUE(f.atEnd());
}

TEST(TextRecordFile, FaultsNameTheLine) {
  struct Case { const char* text; int line; } cases[] = {
      {"1,2\r\nx\r\n", 2},          // not a number
      {"1,2\r\n", 2},               // past the end
      {"1\r\n40000\r\n", 2},        // outside int16
      {"\"open\r\n", 1},            // unclosed quote
  };
  for (const auto& c : cases) {
    TextRecordFile f(QStringLiteral("f.dat"), QString::fromUtf8(c.text));
    try {
      for (int i = 0; i < 4; ++i) {
        if (QString::fromUtf8(c.text).startsWith(u'"')) f.readText();
        else f.readInt16();
      }
      ADD_FAILURE() << c.text;
    } catch (const DataError& e) {
      EXPECT_EQ(e.line(), c.line) << c.text;
      EXPECT_EQ(e.file(), QStringLiteral("f.dat"));
    }
  }
}

TEST(TextRecordWriter, QuotesTextsAndEndsLinesWithCrLf) {
  TextRecordWriter w;
  w.text(QStringLiteral("タロ ")).number(5).number(-1).endRecord().number(0).endRecord();
  EXPECT_EQ(w.content(), QStringLiteral("\"タロ \",5,-1\r\n0\r\n"));
}

TEST(TextHelpers, NumberTextAndNumericValue) {
  EXPECT_EQ(NumberText(301), QStringLiteral("301"));
  EXPECT_EQ(NumberText(0), QStringLiteral("0"));
  EXPECT_EQ(NumberText(-5), QStringLiteral("5"));
  struct Case { const char* text; long long v; } cases[] = {
      {"", 0}, {"abc", 0}, {"  74", 74}, {"752", 752}, {"12a3", 12}, {"-4", -4}, {" 3,4", 3},
  };
  for (const auto& c : cases) EXPECT_EQ(NumericValue(QString::fromUtf8(c.text)), c.v) << c.text;
}

// Rows are written "|"-separated. Width 4 keeps the cases short; 14 is the message window's and
// 24 the review notebook's.
TEST(TextHelpers, WrapRowsKeepsClosingPunctuationOffTheRowStart) {
  struct Case {
    int width;
    const char* line;
    const char* rows;
    RowMeasure measure = RowMeasure::Characters;
  } cases[] = {
      {4, "", ""},
      {4, "あいう", "あいう"},
      {4, "あいうえ", "あいうえ"},
      {4, "あいうえお", "あいうえ|お"},
      {4, "あいうえおかきくけ", "あいうえ|おかきく|け"},
      // one closing character after a full row hangs at its end
      {4, "あいうえ。", "あいうえ。"},
      {4, "あいうえ、おか", "あいうえ、|おか"},
      {4, "あいうえ！かきくけこ", "あいうえ！|かきくけ|こ"},
      {4, "あいうえ？", "あいうえ？"},
      {4, "「あいう」えお", "「あいう」|えお"},
      {4, "あいうえ』", "あいうえ』"},
      {4, "（あいう）", "（あいう）"},
      {4, "あいうえ…", "あいうえ…"},
      {4, "ab c.de", "ab c.|de"},
      // a run of two or more breaks the row one character earlier
      {4, "あいうえ！？", "あいう|え！？"},
      {4, "あいうえ。」かき", "あいう|え。」か|き"},
      {4, "あいうえ……", "あいう|え……"},
      {4, "あいう。。。。", "あい|う。。。。"},
      // nothing but closing characters: the row keeps its width
      {4, "。。。。。。", "。。。。|。。"},
      // the message window: fourteen characters a row
      {14, "草原には問題モンスターが出るぞ。気をつけて", "草原には問題モンスターが出る|ぞ。気をつけて"},
      {14, "草原には問題モンスターが出る。気をつけて", "草原には問題モンスターが出る。|気をつけて"},
      {14, "草原には問題モンスターが出る！！気をつけて", "草原には問題モンスターが出|る！！気をつけて"},
      {24, "この問題は、両辺に同じ数をたしても等式が成り立つ。ことを使う", "この問題は、両辺に同じ数をたしても等式が成り立つ。|ことを使う"},
      // the long vowel mark and the wave dash do not begin a row either
      {4, "あいうえーお", "あいうえー|お"},
      {4, "あいうえ～お", "あいうえ～|お"},
      // counted in columns: a half-width character takes half of one
      {5, "x=2 and y=3", "x=2 and y=|3", RowMeasure::Columns},
      {8, "両辺に３をかけるとx=6", "両辺に３をかける|とx=6", RowMeasure::Columns},
      {5, "あいうx=1。か", "あいうx=1。|か", RowMeasure::Columns},
      {5, "ab。cdefgh", "ab。cd|efgh", RowMeasure::Characters},
  };
  for (const auto& c : cases) {
    const QString line = QString::fromUtf8(c.line);
    const QStringList want = QString::fromUtf8(c.rows).split(u'|');
    const QStringList got = WrapRows(line, c.width, c.measure);
    EXPECT_EQ(got, want) << c.line << " -> " << got.join(u'|').toStdString();
    EXPECT_EQ(got.join(QString()), line) << c.line;
    const bool allClosing = std::all_of(line.begin(), line.end(), MayNotBeginRow);
    for (int i = 1; i < got.size() && !allClosing; ++i) EXPECT_FALSE(MayNotBeginRow(got[i].front())) << c.line << " row " << i;
  }
}

#include <QStringDecoder>
#include <QStringEncoder>

// Every code of the code page above ASCII decodes and encodes as the platform's Windows-31J
// converter does. (Below 0x80 Windows keeps every byte as it is, control codes included, where
// that converter swaps a few control codes.)
TEST(Cp932, WholeTableAgreesWithTheWindowsConverter) {
  int checked = 0;
  for (int lead = 0x80; lead < 256; ++lead) {
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      const bool dbcs = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
      if (!dbcs && trail != 0x40) continue;
      QByteArray bytes(1, char(lead));
      if (dbcs) bytes += char(trail);
      QStringDecoder dec("windows-31j");
      const QString want = dec.decode(bytes);
      if (dec.hasError() || want.size() != 1 || want[0] == QChar::ReplacementCharacter) continue;
      ASSERT_EQ(cp932::decode(bytes), want) << lead << " " << trail;
      QStringEncoder enc("windows-31j");
      bool ok = false;
      ASSERT_EQ(cp932::encode(want, &ok), enc.encode(want)) << lead << " " << trail;
      ASSERT_TRUE(ok);
      ++checked;
    }
  }
  EXPECT_GT(checked, 7000);
  for (int b = 0; b < 0x80; ++b) EXPECT_EQ(cp932::decode(QByteArray(1, char(b))), QString(QChar(b)));
}
