// Opens a 50 MB application container (written at start into a scratch folder) and loads every
// element of its binary bank, each a zlib block of 1 MB, then unloads it; against zlib's
// uncompress of the same blocks into one buffer. Prints the ratio of the two; the goal is 1.2
// or less.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "engine/foundation/file_handles.h"
#include "engine/services/interpreter_thread_record.h"
#include "platform/system/scratch_folder.h"
#include "player/container/file_app_container.h"

namespace {

constexpr std::size_t kElementSize = 1u << 20;
constexpr std::size_t kContainerSize = 50u * 1024 * 1024;
constexpr int kDistinctBlocks = 8;

using Bytes = std::string;

// The low byte goes first whatever the byte order of the machine: 0x1234 becomes 34 12.
Bytes U16(std::uint32_t v) { return Bytes{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
Bytes U32(std::uint32_t v) { return U16(v & 0xFFFF) + U16(v >> 16); }
// The length has 16 bits, so the text may hold at most 65535 bytes. "Main" takes 6 bytes.
Bytes Counted(const Bytes& t) { return U16(static_cast<std::uint32_t>(t.size())) + t; }
// Eight bytes of header precede the body, so a chunk with an empty body is 8 bytes long. A body
// may itself be a row of chunks.
Bytes Chunk(std::uint32_t id, const Bytes& body) {
  return U16(id) + U16(0) + U32(static_cast<std::uint32_t>(body.size())) + body;
}

struct Data {
  win::paths::ScratchFolder folder;
  std::string path;
  std::vector<Bytes> packed;  // the packed block of every element, in order
  std::vector<std::uint8_t> target;
  std::size_t fileSize = 0;
};

// Text-like bytes: words from a small vocabulary with some noise.
Bytes TextLike(std::uint32_t seed) {
  static const char* const words[] = {"sprite ", "window ", "surface ", "sound ", "bank ", "element ",
                                      "script ", "value ", "0x4000 ", "frame ", "palette ", "module "};
  Bytes out;
  out.reserve(kElementSize);
  while (out.size() < kElementSize) {
    // The unsigned arithmetic wraps around, and the same seed gives the same bytes in each run.
    seed = seed * 1103515245u + 12345u;
    // About one step in sixteen has its top four bits clear and adds a single noise byte instead
    // of a word.
    if ((seed >> 28) == 0) {
      out += static_cast<char>(seed >> 16);
      continue;
    }
    // The last word is cut where needed, so the text is exactly kElementSize bytes long.
    for (const char* w = words[(seed >> 16) % 12]; *w != '\0' && out.size() < kElementSize; ++w) out += *w;
  }
  return out;
}

// The data is built on the first call and then shared, so both benchmarks inflate the same blocks.
const Data& TestData() {
  static Data* data = [] {
    auto* d = new Data;
    std::vector<Bytes> blocks;
    for (int k = 0; k < kDistinctBlocks; ++k) {
      const Bytes text = TextLike(1000u + static_cast<std::uint32_t>(k));
      // compressBound gives the room needed in the worst case; compress2 then puts the real length
      // into size, and the string is cut to it.
      uLongf size = compressBound(kElementSize);
      Bytes z(size, '\0');
      if (compress2(reinterpret_cast<Bytef*>(z.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
                    kElementSize, 6) != Z_OK)
        std::abort();
      z.resize(size);
      blocks.push_back(z);
    }
    std::size_t total = 0;
    // The limit applies to packed bytes, with 20 more per element as an estimate for its record.
    // How many elements there are therefore depends on how well the text packs.
    while (total < kContainerSize) {
      d->packed.push_back(blocks[d->packed.size() % kDistinctBlocks]);
      total += d->packed.back().size() + 20;
    }
    // One module with one binary bank holding every block as an element.
    Bytes head = U32(7) + Counted("Data") + U32(0x16740002);
    // Offsets count from the start of head, and the first element lies behind the count and the
    // table. With 3 elements that is 14 + 4 + 12 = 30.
    const std::size_t fixed = head.size() + 4 + 4 * d->packed.size();
    Bytes table;
    Bytes bodies;
    for (std::size_t i = 0; i < d->packed.size(); ++i) {
      table += U32(static_cast<std::uint32_t>(fixed + bodies.size()));
      // For e0, 14 bytes precede the packed block: 4 for the name, 2 for the empty text and 4 for
      // each of the two sizes.
      bodies += Counted("e" + std::to_string(i)) + Counted("") + U32(kElementSize) +
                U32(static_cast<std::uint32_t>(d->packed[i].size())) + d->packed[i];
    }
    const Bytes bank = head + U32(static_cast<std::uint32_t>(d->packed.size())) + table + bodies;
    // The file is put together from the inside out, because each chunk header needs the finished
    // size of its body.
    Bytes header = Counted("Main") + U32(0) + Bytes(1024, '\0') + U32(0) + U16(100) + U32(0xFFFFFF) + U16(1) + U16(1) +
                   U16(1) + U16(1);
    const Bytes module = Chunk(0x1000, header) + Chunk(0x1100, Counted("") + bank) + Chunk(0x7F7F, "");
    const Bytes file = Chunk(0x1400, U32(0x44550006)) + Chunk(0x1300, U32(0) + U32(1) + U32(0) + U32(4) + U32(0) + U32(0)) +
                       Chunk(0x1200, Counted("") + module) + Chunk(0x7F7F, "");
    d->path = d->folder.PathOf("big.mqc");
    FileHandle out = CreateFileHandle(d->path.c_str());
    if (out == win::INVALID_HANDLE_VALUE ||
        WriteFileBlock(out, file.data(), static_cast<std::uint32_t>(file.size())) != RESULT_OK)
      std::abort();
    CloseFileHandle(out);
    d->fileSize = file.size();
    d->target.resize(kElementSize);
    return d;
  }();
  return *data;
}

void BM_ContainerInflateAll(benchmark::State& state) {
  const Data& data = TestData();
  for (auto _ : state) {
    // Record and container are new in each pass, so opening the file is part of the measured time.
    InterpreterThreadRecord record;
    CFileAppContainer container(nullptr);
    if (container.Load(nullptr, data.path.c_str(), &record) != 0) {
      state.SkipWithError("the container does not load");
      break;
    }
    CBank* bank = container.GetModule(0)->GetBank(0);
    for (std::int32_t i = 0; i < bank->GetElementCount(); ++i) {
      // Comparing the length catches an element that loads but does not have its full size.
      if (!bank->LoadElement(i, 0) || bank->GetElement(i)->GetDataLength() != static_cast<std::int32_t>(kElementSize)) {
        state.SkipWithError("an element does not load");
        break;
      }
      benchmark::DoNotOptimize(bank->GetElement(i)->GetData()[kElementSize - 1]);
      bank->UnloadElement(i);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.packed.size() * kElementSize));
}
BENCHMARK(BM_ContainerInflateAll)->Unit(benchmark::kMillisecond);

void BM_ZlibUncompress(benchmark::State& state) {
  const Data& data = TestData();
  // TestData returns a const reference, but the object behind it was not created const, so writing
  // to the buffer is allowed.
  auto* target = const_cast<std::uint8_t*>(data.target.data());
  for (auto _ : state) {
    for (const Bytes& block : data.packed) {
      // uncompress reads the room from size and overwrites it with the length produced, so it must
      // be set again for each block.
      uLongf size = kElementSize;
      if (uncompress(target, &size, reinterpret_cast<const Bytef*>(block.data()), block.size()) != Z_OK ||
          size != kElementSize) {
        state.SkipWithError("uncompress failed");
        break;
      }
      benchmark::DoNotOptimize(target[kElementSize - 1]);
    }
  }
  // The byte count is formed as in the container benchmark, which makes the two rates comparable.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.packed.size() * kElementSize));
}
BENCHMARK(BM_ZlibUncompress)->Unit(benchmark::kMillisecond);


}  // namespace

int main(int argc, char** argv) {
  InitializeAlternating(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Building the data here keeps that work out of the first benchmark's time.
  const Data& data = TestData();
  std::printf("container %zu bytes, %zu elements of %zu bytes\n", data.fileSize, data.packed.size(), kElementSize);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const double ratio = reporter.Ratio("BM_ContainerInflateAll", "BM_ZlibUncompress");
  if (ratio > 0) std::printf("container reader / uncompress: %.3f (goal: 1.2 or less)\n", ratio);
  return 0;
}
