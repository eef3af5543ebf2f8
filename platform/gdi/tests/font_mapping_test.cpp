// Which file a logical font gets: the face table, fontconfig for other names, the Liberation Sans
// fallback, and the synthetic styles where a family lacks a face.
#include <gtest/gtest.h>

#include "platform/gdi/font_face.h"
#include "platform/gdi/font_mapping.h"
#include "platform/gdi/tests/font_test_support.h"

namespace {

using namespace platform::fonts;
using font_test::LogFont;

struct Chosen {
  std::string file;
  bool synthetic_bold = false;
  bool synthetic_italic = false;
};

// The first candidate FreeType can open, as the text calls take it.
Chosen ChosenFace(FcConfig* config, const win::LOGFONTA& font) {
  std::lock_guard<std::mutex> lock(FontEngineMutex());
  for (const FaceChoice& choice : FaceCandidates(config, font))
    if (FontFace::OpenFile(choice.file, choice.index) != nullptr)
      return {choice.file, choice.synthetic_bold, choice.synthetic_italic};
  return {};
}

struct MappingCase {
  const char* name;
  int weight;
  bool italic;
  const char* file;  // under the Liberation or DejaVu folder
  bool synthetic_bold;
  bool synthetic_italic;
};

const MappingCase kCases[] = {
    {"Arial", 400, false, "LiberationSans-Regular.ttf", false, false},
    {"arial", 700, false, "LiberationSans-Bold.ttf", false, false},
    {"ARIAL", 600, true, "LiberationSans-BoldItalic.ttf", false, false},
    {"Arial", 599, true, "LiberationSans-Italic.ttf", false, false},
    {"Arial", 100, false, "LiberationSans-Regular.ttf", false, false},
    {"Arial", 900, false, "LiberationSans-Bold.ttf", false, false},
    {"Helvetica", 400, false, "LiberationSans-Regular.ttf", false, false},
    {"MS Sans Serif", 400, false, "LiberationSans-Regular.ttf", false, false},
    {"MS Shell Dlg", 400, false, "LiberationSans-Regular.ttf", false, false},
    {"ms shell dlg 2", 700, false, "LiberationSans-Bold.ttf", false, false},
    {"System", 700, false, "LiberationSans-Bold.ttf", false, false},
    {"Tahoma", 400, true, "LiberationSans-Italic.ttf", false, false},
    {"Times New Roman", 400, false, "LiberationSerif-Regular.ttf", false, false},
    {"Times New Roman", 700, true, "LiberationSerif-BoldItalic.ttf", false, false},
    {"Times", 400, true, "LiberationSerif-Italic.ttf", false, false},
    {"MS Serif", 700, false, "LiberationSerif-Bold.ttf", false, false},
    {"Courier New", 400, false, "LiberationMono-Regular.ttf", false, false},
    {"courier new", 700, false, "LiberationMono-Bold.ttf", false, false},
    {"Courier", 400, true, "LiberationMono-Italic.ttf", false, false},
    {"Fixedsys", 400, false, "LiberationMono-Regular.ttf", false, false},
    {"Terminal", 700, true, "LiberationMono-BoldItalic.ttf", false, false},
    {"Verdana", 400, false, "DejaVuSans.ttf", false, false},
    {"Verdana", 700, false, "DejaVuSans-Bold.ttf", false, false},
    // The configuration has no oblique DejaVu face: FreeType slants the upright one.
    {"Verdana", 400, true, "DejaVuSans.ttf", false, true},
    // Names outside the table go to fontconfig.
    {"Liberation Mono", 400, false, "LiberationMono-Regular.ttf", false, false},
    {"DejaVu Serif", 700, false, "DejaVuSerif-Bold.ttf", false, false},
    {"DejaVu Serif", 700, true, "DejaVuSerif-Bold.ttf", false, true},
    {"DejaVu Sans Mono", 400, false, "DejaVuSansMono.ttf", false, false},
    // Unknown names, and no name, get Liberation Sans.
    {"No Such Face", 400, false, "LiberationSans-Regular.ttf", false, false},
    {"No Such Face", 700, true, "LiberationSans-BoldItalic.ttf", false, false},
    {"", 400, false, "LiberationSans-Regular.ttf", false, false},
};

TEST(FontMapping, FaceTableFontconfigAndFallback) {
  FcConfig* config = font_test::LoadConfig("fonts.conf");
  ASSERT_NE(config, nullptr);
  for (const MappingCase& c : kCases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.weight) + (c.italic ? " italic" : ""));
    Chosen chosen = ChosenFace(config, LogFont(c.name, -16, c.weight, c.italic));
    EXPECT_EQ(font_test::BaseName(chosen.file), c.file);
    EXPECT_EQ(chosen.synthetic_bold, c.synthetic_bold);
    EXPECT_EQ(chosen.synthetic_italic, c.synthetic_italic);
  }
}

TEST(FontMapping, WithoutLiberationInTheConfigurationTheInstalledFilesServe) {
  FcConfig* config = font_test::LoadConfig("fonts-without-liberation.conf");
  ASSERT_NE(config, nullptr);
  // A table face that the configuration lacks does not take a stand-in of other metrics.
  EXPECT_EQ(ChosenFace(config, LogFont("Arial", -16)).file, font_test::kLiberation + "LiberationSans-Regular.ttf");
  EXPECT_EQ(ChosenFace(config, LogFont("Times New Roman", -16, 700)).file,
            font_test::kLiberation + "LiberationSans-Bold.ttf");
  EXPECT_EQ(ChosenFace(config, LogFont("Verdana", -16)).file, font_test::kDejaVu + "DejaVuSans.ttf");
  // Other names take what fontconfig matches.
  EXPECT_EQ(ChosenFace(config, LogFont("No Such Face", -16)).file.rfind(font_test::kDejaVu, 0), 0u);
  // Without fontconfig at all, only the installed Liberation Sans is left.
  EXPECT_EQ(ChosenFace(nullptr, LogFont("Courier New", -16, 400, true)).file,
            font_test::kLiberation + "LiberationSans-Italic.ttf");
}

TEST(FontMapping, FaceNamesAreReadToTheirEndOrThirtyOneBytes) {
  win::LOGFONTA font = LogFont("Arial", -16);
  EXPECT_EQ(FaceNameOf(font), "Arial");
  std::memset(font.lfFaceName, 'A', sizeof(font.lfFaceName));  // no terminating 0
  EXPECT_EQ(FaceNameOf(font), std::string(31, 'A'));
  EXPECT_STREQ(TableFamily("tImEs NeW rOmAn"), "Liberation Serif");
  EXPECT_STREQ(TableName("tImEs NeW rOmAn"), "Times New Roman");
  EXPECT_EQ(TableFamily("Arial Black"), nullptr);
  EXPECT_EQ(TableFamily("Aria"), nullptr);
}

}  // namespace
