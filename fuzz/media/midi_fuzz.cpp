// MIDI files as the sequencer gets them: the RMID wrapper and the structure check over arbitrary
// bytes, and the sequencer's open path: a file that passes is opened through MCI, played for a
// moment of rendered frames and closed, so what reaches the synthesiser's parser has passed the
// check.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/mixer.h"
#include "platform/base/kernel_object.h"
#include "platform/media/mci.h"
#include "platform/media/midi_file.h"
#include "platform/system/file_api.h"
#include "platform/system/scratch_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::media::MidiBytes smf;
  const bool accepted = platform::media::FindStandardMidi(data, size, &smf);
  if (accepted && (smf.data < data || smf.data + smf.size > data + size)) __builtin_trap();
  static win::paths::ScratchFolder scratch;
  static const std::string path = scratch.PathOf("fuzz.mid");
  win::HANDLE file = win::CreateFile(path.c_str(), win::GENERIC_WRITE, 0, nullptr, win::CREATE_ALWAYS,
                                     win::FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == win::INVALID_HANDLE_VALUE) return 0;
  win::DWORD written = 0;
  win::WriteFile(file, data, static_cast<win::DWORD>(size), &written, nullptr);
  win::CloseHandle(file);
  win::MCI_OPEN_PARMS open{};
  open.lpstrDeviceType = "sequencer";
  open.lpstrElementName = path.c_str();
  const win::MCIERROR opened = win::mciSendCommandA(0, win::MCI_OPEN, win::MCI_OPEN_TYPE | win::MCI_OPEN_ELEMENT,
                                                    reinterpret_cast<win::DWORD_PTR>(&open));
  if ((opened == 0) != accepted) __builtin_trap();
  if (opened != 0) return 0;
  win::MCI_PLAY_PARMS play{};
  win::mciSendCommandA(open.wDeviceID, win::MCI_PLAY, win::MCI_FROM, reinterpret_cast<win::DWORD_PTR>(&play));
  std::vector<std::int16_t> out(2 * 4410);
  win::audio::GetMixer().Render(out.data(), 4410);
  win::mciSendCommandA(open.wDeviceID, win::MCI_CLOSE, 0, 0);
  return 0;
}
