// Class ids of the built-in script classes. The id is also the token number of the class name in
// the compiled stream, and the index of the class's member table and lookup table.
#pragma once

#include <cstdint>

enum ClassId : std::int32_t {
  kClassInterpretor = 0,  // the keyword table and the interpreter object itself
  kClassSprite = 1,
  kClassMath = 2,
  kClassDisk = 3,
  kClassKeyboard = 4,
  kClassPrinter = 5,
  kClassFile = 6,
  kClassFont = 7,
  kClassString = 8,
  kClassSurface = 9,
  kClassPointArray = 10,
  kClassVideo = 11,
  kClassAnimation = 12,
  kClassSound = 13,
  kClassMusic = 14,
  kClassButton = 15,
  kClassEdit = 16,
  kClassComboBox = 17,
  kClassSelector = 18,
  kClassListBox = 19,
  kClassRadioButton = 20,
  kClassCheckBox = 21,
  kClassQTime = 22,
  kClassCDAudio = 23,
  kClassIni = 24,
  kClassVyx = 25,
  kClassVyxPlayer = 26,
  kClassVyxChannel = 27,
  kClassVyxUser = 28,
  kClassVyxServer = 29,
  kClassVyxConnection = 30,
  kClassVyxSession = 31,
  kClassVyxSocket = 32,
  kClassVyxStats = 33,
  kClassScrollBar = 34,
  kClassMessageBox = 35,
  kClassMenu = 36,
  kClassTimer = 37,
  kClassGameInput = 38,
  kClassSystem = 39,
  kClassSharedLibrary = 40,
  kClassBinary = 41,
  kClassRegistry = 42,
  kClassProgressBar = 43,
  kClassSlider = 44,
  kClassSpin = 45,
  kClassGroupBox = 46,
  kClassRichEdit = 47,
  kClassStaticText = 48,
  kClassFFDevice = 49,
  kClassClipboard = 50,
  kClassMODPlayer = 51,
  kClassProcess = 52,
  kClassVoice = 53,
  kClassSerial = 54,
  kClassTrayIcon = 55,
  kClassProgram = 56,
  kClassDisplay = 57,
  kClassWindow = 58,
  kClassEditor = 59,
  kClassBank = 60,
};

// Built-in classes 1 to 60; the tables are indexed 0 to 60 (0 = keywords).
inline constexpr std::int32_t kBuiltinClassCount = 60;
inline constexpr std::int32_t kClassTableCount = kBuiltinClassCount + 1;

inline constexpr bool IsBuiltinClassId(std::int32_t id) { return id >= 1 && id <= kBuiltinClassCount; }
