// Answers for message boxes and common dialogs that open with no user at the keyboard, one a
// line, in the order the boxes and dialogs open:
//
//   box ID                       a message box: the button id (decimal) or its name
//                                (OK CANCEL ABORT RETRY IGNORE YES NO, any case)
//   color 0xRRGGBB               the colour dialog
//   font "FACE" SIZE [bold] [italic] [underline] [strikeout] [color=0xRRGGBB]
//   open "PATH"                  the open dialog: one file, or a folder and the names picked in it
//   open "FOLDER" "NAME" ...
//   save "PATH"                  the same for the save dialog
//   save "FOLDER" "NAME" ...
//   print [from=N to=N] [copies=N] [tofile]
//   printsetup
//   folder "PATH"                the folder browser
//   cancel                       any box or dialog: its Cancel
//
// Blank lines are skipped; '#' starts a comment outside quotes; words are separated by blanks
// (spaces and tabs). A text is written in double quotes and holds the bytes between them as they
// are (Windows-1252): a backslash is a path separator, not an escape, so "C:\" is the drive root,
// and a text cannot hold a double quote. Words other than texts ignore letter case.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::dialogs {

enum class AnswerKind { kBox, kColor, kFont, kOpen, kSave, kPrint, kPrintSetup, kFolder, kCancel };

// The word that starts a line of the kind ("box", "color", ...).
const char* AnswerKindName(AnswerKind kind);

struct DialogAnswer {
  AnswerKind kind = AnswerKind::kCancel;
  int line = 0;  // 1-based line of the file
  // box
  int button = 0;
  // color, and font with color=
  std::uint32_t color = 0;
  bool hasColor = false;
  // font
  std::string face;
  int size = 0;
  bool bold = false, italic = false, underline = false, strikeout = false;
  // open, save, folder: the path, or the folder followed by the names
  std::vector<std::string> texts;
  // print
  bool hasRange = false;
  int from = 0, to = 0;
  int copies = 1;
  bool toFile = false;
};

// Reads a whole answer file. On a bad line answers false with `*line` its 1-based number and
// `*message` what is wrong with it; `*answers` then holds the lines before it.
bool ParseDialogAnswers(std::string_view text, std::vector<DialogAnswer>* answers, int* line, std::string* message);

}  // namespace platform::dialogs
