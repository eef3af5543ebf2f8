// Every script error number, with its name and one line of English. The compiler, the values, the
// interpreter, the built-in classes and the hosts all name their errors from this list, so each
// number is written here and nowhere else. Codes 0 and 1 are control codes of the run loop (a
// normal end, a restart); a code with bit 31 set is a platform error code and is not listed.
#pragma once

#include <cstdint>

// X(number, NAME, meaning)
#define MARQUEE_SCRIPT_ERRORS(X) \
  X(0, END_OF_RUN, "the run has ended") \
  X(1, RESTART, "the program restarts") \
  X(3, END_IN_BLOCK, "the text ends inside an open block") \
  X(4, FUNCTION_WITHOUT_BRACE, "a Function header is not followed by \"{\"") \
  X(5, END_WHILE_SKIPPING, "the code ends inside a Case label") \
  X(6, SEMICOLON_EXPECTED, "\";\" expected") \
  X(7, BAD_DISPLAY_INTERFACE, "the current display interface is not one of the four") \
  X(8, WINDOW_NOT_CREATED, "a window cannot be created, or a second main window in a hosted run") \
  X(9, IMAGE_NOT_FOUND, "an image cannot be found or read, or its surface cannot be made") \
  X(10, NO_SURFACE, "the Window has no Surface") \
  X(11, MEMBER_NOT_FOUND, "no such member, or a class that this application may not use") \
  X(12, STRING_NOT_NUMBER, "a text where a number is needed") \
  X(13, TOO_MANY_ARGUMENTS, "more than 15 arguments or parameters, or more than 10 indices") \
  X(14, BAD_ARGUMENT, "an argument is missing or unsuitable") \
  X(15, NO_MEMORY, "out of memory") \
  X(16, SYNTAX, "syntax error") \
  X(17, SOURCE_NOT_OPENED, "a source file cannot be opened") \
  X(18, NOT_NUMBER_OR_TEXT, "an object or function where a number or text is needed") \
  X(19, OBJECT_ARGUMENT_MISSING, "an object argument is missing") \
  X(20, BAD_BLOCK_KIND, "a block of a kind that this statement cannot end") \
  X(21, WRONG_ARGUMENT_COUNT, "wrong number of arguments") \
  X(22, ODD_COORDINATE_COUNT, "an odd number of coordinates") \
  X(23, UNSUPPORTED_DEPTH, "a surface depth other than 8, 15, 16, 24 or 32 bits") \
  X(24, BAD_DRAW_MODE, "a draw mode outside 0 to 9") \
  X(25, BREAK_OUTSIDE, "Break outside a loop or Switch") \
  X(26, CONTINUE_OUTSIDE, "Continue outside a loop") \
  X(27, BLOCK_END_WITHOUT_BLOCK, "\"}\" without an open block") \
  X(28, NOT_PALETTE_SURFACE, "a palette index of a surface that is not 8-bit") \
  X(29, NO_FILE_NAME, "a file or path name is missing or empty") \
  X(30, BAD_NEW, "New is not followed by a class name or a function call") \
  X(31, NO_CURRENT_WINDOW, "there is no current window") \
  X(32, NULL_OBJECT, "a NULL object where an object is needed") \
  X(33, ELEMENT_NOT_FOUND, "a bank element index is not found") \
  X(34, SPRITE_IMAGE, "the sprite's picture cannot be found, loaded or decoded, or the sprite cannot be listed") \
  X(35, NOT_STRING_OR_OBJECT, "a member of a value that is neither a text nor an object") \
  X(36, AUTO_BACK_ON, "ClearSprites, UpdateSprites or DrawSprites while AutoBack is on") \
  X(37, AUTO_REFRESH_ON, "Refresh or Lock while AutoRefresh is on") \
  X(38, OBJECT_NOT_CREATED, "the object cannot be created") \
  X(39, NO_SPRITE_SURFACE, "there is no surface to put the sprite on") \
  X(40, FUNCTION_EXPECTED, "a function is expected (a Function without a name, a handler that is not a function)") \
  X(41, NOT_ASSIGNED, "a variable, member or element that does not exist yet can only be assigned") \
  X(42, FUNCTION_NOT_FOUND, "the function is not found") \
  X(43, RETURN_OUTSIDE, "Return outside a function") \
  X(44, OPERATION_FAILED, "an array as a text or number, no free temporary buffer, or a failure of the compiler") \
  X(45, INDEX_OUT_OF_RANGE, "an index or size out of range") \
  X(46, NOT_AN_ARRAY, "the value is not an array") \
  X(47, WRONG_CLASS, "an object of another class is needed") \
  X(48, NO_FILE_OPEN, "the File has no open file") \
  X(53, NOT_POINT_ARRAY, "a PointArray is needed") \
  X(56, COORDINATE_COUNT, "the coordinates are not a whole number of points") \
  X(57, BAD_POINT_DIMENSION, "a PointArray of another dimension") \
  X(61, EVENT_QUEUE_FULL, "the event queue is full") \
  X(64, NO_SPEECH_ENGINE, "the speech engine cannot be started") \
  X(65, SINGLETON_NEW, "New of a class that has only one object") \
  X(66, WRONG_INDEX_COUNT, "the number of indices does not fit the array") \
  X(67, INPUT_RUNNING, "an Input is already running on this Window") \
  X(79, NO_STRING_ELEMENT, "the string element cannot be had") \
  X(81, NO_ANIMATION_CODEC, "the animation cannot be read: no reader opens it, or no surface exists for its depth") \
  X(84, WAIT_IN_HANDLER, "Wait inside an event handler") \
  X(85, NO_GAME_INPUT, "game input is not available") \
  X(87, NO_DATA, "the Binary holds no data") \
  X(88, DISPLAY_INDEX_OUT_OF_RANGE, "a display device, driver or mode index out of range") \
  X(96, NO_FRAME_BUFFER, "the offscreen frame buffer cannot be made") \
  X(99, BAD_ACCESS_VALUE, "a registry access value outside its range") \
  X(100, NO_CURRENT_KEY, "the Registry has no current key") \
  X(101, TYPE_MISMATCH, "the value cannot be written as the chosen registry type") \
  X(102, UNSUPPORTED_VALUE_TYPE, "a registry value of a type that cannot be read") \
  X(105, NOT_FAKECHILD, "DoModal of a Window that is not FAKECHILD") \
  X(106, NO_TRACKER_PLUGIN, "the tracker plug-in cannot be started") \
  X(107, NO_MOVIE_LIBRARY, "the movie library cannot be started") \
  X(108, BAD_DISPLAY_CONSTANT, "an unknown display interface constant") \
  X(110, NO_MOVIE_VR, "panorama and object movies are not available") \
  X(111, DIVISION_BY_ZERO, "division by zero") \
  X(113, NO_HORIZONTAL_BAR, "the Window has no horizontal scroll bar") \
  X(114, NO_VERTICAL_BAR, "the Window has no vertical scroll bar") \
  X(115, BAD_TEXT_ARGUMENT, "a text argument is missing, or a mode is unknown") \
  X(127, NOT_A_SURFACE, "the argument is not a Surface") \
  X(128, NOT_CALLABLE, "the called name is not a function") \
  X(129, QUIET_END, "the run ends without a message") \
  X(130, ARRAY_OPERAND, "an array as an operand") \
  X(131, MENU_ATTACHED, "the menu is attached to a Window or a menu already") \
  X(132, MENU_INSIDE_ITSELF, "a menu inserted into itself or into a menu below it") \
  X(133, DELETE_INTERPRETER, "Delete of the interpreter itself") \
  X(134, NO_BANK, "no such bank")

namespace ScriptError {

// Makes a typed constant from one row of the list: X(15, NO_MEMORY, ...) becomes
// ScriptError::NO_MEMORY with the value 15, and the meaning is dropped. The inline keyword lets
// every source file that includes this header share one definition. Each NAME must be a valid
// identifier. If it is also a macro where this header is included, it is replaced before it can
// become a constant, while #name in NameOf still gives the spelling of the list.
#define MARQUEE_SCRIPT_ERROR_CONSTANT(number, name, meaning) inline constexpr std::int32_t name = number;
// Rows follow one another without a separator, so a macro passed to the list has to end its own
// text, here with a semicolon. A new error is a new row; every row but the last needs the
// backslash that continues the list. A repeated name fails here as a second definition, while a
// repeated number passes here and fails in the switches of NameOf and MeaningOf. Numbers may have
// gaps: 49 to 52, for example, have no row, so they get no constant and both lookups answer null.
MARQUEE_SCRIPT_ERRORS(MARQUEE_SCRIPT_ERROR_CONSTANT)
#undef MARQUEE_SCRIPT_ERROR_CONSTANT

// The name of a listed code ("NO_MEMORY"), or null for a number that is not a script error.
const char* NameOf(std::int32_t code);
// The line of English of a listed code ("out of memory"), or null.
const char* MeaningOf(std::int32_t code);

}  // namespace ScriptError
