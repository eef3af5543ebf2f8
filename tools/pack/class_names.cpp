/*
 * Supplies the class names that the container writer stores when a manifest gives no list of its
 * own. The list is built on the first call and handed out by const reference, so all callers share
 * it.
 */
#include "tools/pack/class_names.h"

const std::vector<std::string>& DefaultClassNames() {
  // The position carries the class id: "Sprite" is 1 and "Math" is 2. The names are written
  // without numbers, so one inserted in the middle would shift all that follow.
  static const std::vector<std::string> kNames = {
      "Sprite",      "Math",       "Disk",       "Keyboard",    "Printer",      "File",       "Font",
      "String",      "Surface",    "PointArray", "Video",       "Animation",    "Sound",      "Music",
      "Button",      "Edit",       "ComboBox",   "Selector",    "ListBox",      "RadioButton", "CheckBox",
      "QTime",       "CDAudio",    "Ini",        "Vyx",         "VyxPlayer",    "VyxChannel", "VyxUser",
      "VyxServer",   "VyxConnection", "VyxSession", "VyxSocket", "VyxStats",    "ScrollBar",  "MessageBox",
      "Menu",        "Timer",      "GameInput",  "System",      "SharedLibrary", "Binary",    "Registry",
      "ProgressBar", "Slider",     "Spin",       "GroupBox",    "RichEdit",     "StaticText", "FFDevice",
      "Clipboard",   "MODPlayer",  "Process",    "Voice",       "Serial",       "TrayIcon",   "Program",
      "Display",     "Window",     "Editor",     "Bank",
      "Camera",      "Object",     "Light",      "Position",    "Texture",      "Zone",       "Speaker",
      "Blob",        "World",      "Material",   "Vector",      "Matrix",       "Quaternion", "Polygon",
      "Point3D"};
  return kNames;
}
