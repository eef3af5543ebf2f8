// Bytes as a sequence of Surface members with extreme arguments (the 32-bit limits, negative
// sizes, odd polygons, huge rotations and flood-fill seeds) on a small surface of a chosen depth,
// run as a script (at most six rotations each). Errors the members raise are taken by an OnError
// handler; nothing may crash, overflow or allocate without bound.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/interpreter/interpreter.h"
#include "engine/services/interpreter_thread_record.h"
#include "graphics/surface/surface_factory.h"
#include "player/player_classes.h"

namespace {

const char* const kIntegers[] = {"0", "1", "-1", "2", "7", "31", "64", "255", "256", "-255", "1000", "32767",
                                 "-32768", "65535", "65536", "2147483647", "(-2147483647 - 1)", "2147483646",
                                 "-2147483647", "100000", "-100000", "0xFFFFFF", "0xABCD0040", "9", "10"};
const char* const kReals[] = {"0.5", "-1.5", "1e30", "-1e30", "3.14159", "1e300", "-1e18", "6.2831853", "1e-300"};
const char* const kDepths[] = {"8", "15", "16", "24", "32"};

struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  int rotations = 0;
  std::uint8_t Byte() { return at < size ? data[at++] : 0; }
  bool More() const { return at < size; }
  std::string Int() {
    const std::uint8_t b = Byte();
    if (b >= 0xC0) return std::to_string(static_cast<int>(b & 0x3F) - 8);
    return kIntegers[b % (sizeof(kIntegers) / sizeof(kIntegers[0]))];
  }
  std::string Real() { return kReals[Byte() % (sizeof(kReals) / sizeof(kReals[0]))]; }
  std::string Ints(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += (i ? ", " : "") + Int();
    return out;
  }
};

std::string Member(Reader& r) {
  switch (r.Byte() % 28) {
    case 0: return "s.Line(" + r.Ints(4) + ");";
    case 1: return "s.LineTo(" + r.Ints(2) + ");";
    case 2: return "s.Ellipse(" + r.Ints(4) + ");";
    case 3: return "s.Rectangle(" + r.Ints(4) + ");";
    case 4: return "s.DrawPolygon(" + r.Ints(1 + r.Byte() % 9) + ");";
    case 5: return "p.AddPoint(" + r.Ints(2) + "); p.AddPoint(" + r.Real() + ", " + r.Real() + "); s.DrawPolygon(p);";
    case 6: return "s.SetPenSize(" + r.Int() + ");";
    case 7: return "s.SetFillColor(" + r.Int() + ");";
    case 8: return "s.SetFillColor();";
    case 9: return "s.SetFillGradientColor(" + r.Ints(2) + "); s.SetFillGradientDir(" + r.Int() + ");";
    case 10: return "s.SetPenGradientColor(" + r.Ints(2) + "); s.SetPenGradientDir(" + r.Int() + ");";
    case 11: return "s.SetPenColor(" + r.Int() + ");";
    case 12: return "s.SetAntiAlias(" + r.Int() + ");";
    case 13: return "s.SetDrawMode(" + r.Ints(2) + ");";
    case 14: return "s.SetTransparentMode(" + r.Int() + ");";
    case 15: return "s.Fill(" + r.Ints(3) + ");";
    // Every rotation may grow the surface by up to a half; a few of them reach every path, while
    // more would only grow it towards the surface layer's limit (hundreds of megabytes).
    case 16: return ++r.rotations <= 6 ? "s.Rotate(" + r.Real() + ", " + r.Int() + ");" : "x = 0;";
    case 17: return "s.SetPixel(" + r.Ints(1 + r.Byte() % 3) + ");";
    case 18: return "x = s.GetPixel(" + r.Ints(2) + ");";
    case 19: return "s.Copy(t, " + r.Ints(6) + ");";
    case 20: return "s.Copy(s, " + r.Ints(2) + ");";
    case 21: return "s.Stretch(t, " + r.Ints(4) + ");";
    case 22: return "s.Stretch(t, " + r.Ints(8) + ");";
    case 23: return "s.Scroll(" + r.Ints(6) + ");";
    case 24: return "s.ReverseX(" + r.Ints(4) + "); s.ReverseY();";
    case 25: return "s.ReplaceColor(" + r.Ints(2) + ");";
    case 26: return "s.EraseRect(" + r.Ints(4) + "); s.MoveTo(" + r.Ints(2) + ");";
    default: return "s.CaptureScreen(" + r.Ints(8) + ");";
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    AttachGraphicsThread();
    RegisterPlayerClasses();
    return true;
  }();
  (void)ready;
  Reader r{data, size};
  std::string text = "Function Swallow(code) { }\nProgram.OnError = Swallow;\n";
  text += "s = New Surface(" + std::to_string(1 + r.Byte() % 48) + ", " + std::to_string(1 + r.Byte() % 48) + ", " +
          kDepths[r.Byte() % 5] + ");\n";
  text += "t = New Surface(" + std::to_string(1 + r.Byte() % 16) + ", " + std::to_string(1 + r.Byte() % 16) + ");\n";
  text += "p = New PointArray(2);\n";
  for (int statements = 0; statements < 48 && r.More(); ++statements) text += Member(r) + "\n";

  InterpreterThreadRecord record;
  record.allClassesFlag = 1;
  auto* run = new CInterpretor(0, &record);
  if (run->Initialize(nullptr, nullptr, nullptr, 0) != 0) {
    CTokenInfos receiver;
    run->AddHostSource("fuzz.src", text);
    run->CompileAndRun(receiver, 0, nullptr, 1);
  }
  run->Destroy();
  return 0;
}
