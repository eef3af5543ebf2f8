// Test support for the screen-saver host: an application made in memory that the next
// interpreter loads as if it had been read from the player's file, and a stand-in for the
// script's main Window (a child of the saver window recorded in the thread record, as the Window
// class does, with its messages handled on a thread of its own).
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/compiler/class_registry.h"
#include "engine/interpreter/interpreter.h"
#include "engine/interpreter/script_thread.h"
#include "engine/services/app_container.h"
#include "engine/services/interpreter_thread_record.h"
#include "engine/services/memory_container.h"
#include "engine/services/neighbour_services.h"
#include "platform/saver/screen_saver.h"
#include "platform/window/def_window_proc.h"
#include "platform/window/dispatch.h"
#include "platform/window/headless_desktop.h"
#include "platform/window/message_box.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_class.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_styles.h"
#include "player/player_classes.h"
#include "player/saver_host.h"

namespace saver_test {

// The in-memory application with every built-in class enabled, loaded without a file.
class LoadedContainer final : public CAppContainer {
 public:
  explicit LoadedContainer(std::unique_ptr<CMemoryAppContainer> inner) : m_inner(std::move(inner)) {
    ListBuiltinClassNames(m_classNames);
  }
  std::int32_t Load(const char*, const char*, const InterpreterThreadRecord*) override {
    if (loads != nullptr) ++*loads;
    return loadResult;
  }
  std::uint32_t PeekCaptureFlag(const char*) override { return captureFlag; }
  std::int32_t GetModuleCount() const override { return m_inner->GetModuleCount(); }
  CAppModule* GetModule(std::int32_t index) const override { return m_inner->GetModule(index); }
  CAppModule* GetCurrentModule() const override { return m_inner->GetCurrentModule(); }
  CAppModule* SetCurrentModule(CAppModule* module) override { return m_inner->SetCurrentModule(module); }
  CElement* FindElement(const char* nameOrPath, std::int32_t bankType, std::int32_t skipScripts) const override {
    return m_inner->FindElement(nameOrPath, bankType, skipScripts);
  }
  CElement* GetElement(std::int32_t index, std::int32_t bankType, std::int32_t skipScripts) const override {
    return m_inner->GetElement(index, bankType, skipScripts);
  }
  std::int32_t GetMode() const override { return m_inner->GetMode(); }
  const CRefStringArray& GetClassNames() const override { return m_classNames; }

  std::int32_t loadResult = 0;
  std::uint32_t captureFlag = 0;
  std::atomic<int>* loads = nullptr;

 private:
  std::unique_ptr<CMemoryAppContainer> m_inner;
  CRefStringArray m_classNames;
};

// What every interpreter made while the scope lives loads: module "Game" with the given initial
// text and script elements.
class Application {
 public:
  Application() {
    s_current = this;
    SetAppContainerFactory(&Make);
  }
  ~Application() {
    SetAppContainerFactory(nullptr);
    s_current = nullptr;
  }
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  Application& Script(const std::string& name, const std::string& text) {
    elements.emplace_back(name, text);
    return *this;
  }

  std::string initialText;
  std::vector<std::pair<std::string, std::string>> elements;
  std::int32_t loadResult = 0;
  std::uint32_t captureFlag = 0;  // the application header's desktop-capture value
  std::atomic<int> loads{0};

 private:
  static CAppContainer* Make(CInterpretor*) {
    auto inner = std::make_unique<CMemoryAppContainer>();
    Application* app = s_current;
    CMemoryModule* module = inner->AddModule("Game");
    module->initialText = app->initialText;
    CMemoryBank* bank = module->AddBank("Scripts", BANK_TYPE_SCRIPT);
    for (const auto& [name, text] : app->elements) bank->AddElement(name, text);
    auto* container = new LoadedContainer(std::move(inner));
    container->loadResult = app->loadResult;
    container->captureFlag = app->captureFlag;
    container->loads = &app->loads;
    return container;
  }
  static inline Application* s_current = nullptr;
};

// The script's main window stand-in: made by the run preparation with a host window, as a child
// of it recorded in the thread record. It lives on a thread of its own that keeps handling its
// messages until the window goes with the host window, so that a close sent by the host always
// arrives: the run's thread may end at the stop request that goes out before the close, and a
// window of an ended thread takes no message.
struct MainWindowProbe {
  std::atomic<win::HWND> window{nullptr};
  std::atomic<int> closes{0};
  std::atomic<bool> quit{false};
  std::mutex mutex;
  std::vector<std::thread> threads;
};
inline MainWindowProbe g_mainWindow;

inline win::LRESULT MainWindowProc(win::HWND window, win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  if (message == win::WM_CLOSE) ++g_mainWindow.closes;
  if (message == win::WM_DESTROY) {
    // As the Window class does: the record forgets the window when it goes.
    auto* record = reinterpret_cast<InterpreterThreadRecord*>(win::GetWindowLongPtr(window, win::GWLP_USERDATA));
    if (record != nullptr) {
      ProcessLockGuard lock;
      record->scriptMainWindow = nullptr;
    }
  }
  return win::DefWindowProc(window, message, wparam, lparam);
}

inline void MainWindowThread(win::HWND host, InterpreterThreadRecord* record, std::promise<win::HWND>* made) {
  win::WNDCLASS probe{};
  probe.lpfnWndProc = &MainWindowProc;
  probe.lpszClassName = "ProbeMain";
  win::RegisterClass(&probe);
  win::HWND window = win::CreateWindowEx(0, "ProbeMain", "main", win::WS_CHILD | win::WS_VISIBLE, 0, 0, 10, 10, host,
                                         nullptr, nullptr, nullptr);
  if (window != nullptr) {
    win::SetWindowLongPtr(window, win::GWLP_USERDATA, reinterpret_cast<win::LONG_PTR>(record));
    ProcessLockGuard lock;
    record->scriptMainWindow = window;
  }
  made->set_value(window);
  while (window != nullptr && win::IsWindow(window) && !g_mainWindow.quit) {
    win::MSG msg;
    while (win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE)) win::DispatchMessage(&msg);
    win::MsgWaitForMultipleObjects(0, nullptr, win::FALSE, 5, win::QS_ALLINPUT);
  }
  // Left behind by a run that never ended: it must not reach the record once the host has freed it.
  if (window != nullptr && win::IsWindow(window)) win::SetWindowLongPtr(window, win::GWLP_USERDATA, 0);
}

inline void CreateProbeMainWindow(CInterpretor& interpreter, void* hostWindow) {
  std::promise<win::HWND> made;
  std::future<win::HWND> window = made.get_future();
  {
    std::lock_guard<std::mutex> guard(g_mainWindow.mutex);
    g_mainWindow.threads.emplace_back(&MainWindowThread, static_cast<win::HWND>(hostWindow),
                                      interpreter.GetThreadRecord(), &made);
  }
  g_mainWindow.window = window.get();
}

// Installs the main-window stand-in for the scope; its threads end with their windows.
class MainWindowScope {
 public:
  MainWindowScope() {
    g_mainWindow.window = nullptr;
    g_mainWindow.closes = 0;
    g_mainWindow.quit = false;
    GetNeighbourHooks().createMainWindow = &CreateProbeMainWindow;
  }
  ~MainWindowScope() {
    GetNeighbourHooks().createMainWindow = nullptr;
    g_mainWindow.quit = true;
    std::lock_guard<std::mutex> guard(g_mainWindow.mutex);
    for (std::thread& thread : g_mainWindow.threads) thread.join();
    g_mainWindow.threads.clear();
  }
  MainWindowScope(const MainWindowScope&) = delete;
  MainWindowScope& operator=(const MainWindowScope&) = delete;
};

// A fresh headless desktop, the classes of a run, and the message boxes recorded.
class SaverHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::headless::ResetDesktop(800, 600);
    RegisterPlayerClasses();
    ResetSaverHost();
  }
  void TearDown() override { platform::headless::ResetDesktop(); }

  static int Run(const std::string& line) {
    platform::saver::ScreenSaverProcedures procedures;
    procedures.saver_proc = &ScreenSaverProc;
    procedures.configure_dialog = &ScreenSaverConfigureDialog;
    procedures.register_dialog_classes = &RegisterDialogClasses;
    platform::saver::SaverOptions options;
    return platform::saver::RunScreenSaver(procedures, line, options);
  }

  static std::vector<platform::MessageBoxRecord> Boxes() { return platform::MessageBoxesShown(); }

  // Polls until the condition holds (the other thread's progress), at most 10 s.
  template <typename Condition>
  static bool Eventually(Condition condition) {
    for (int i = 0; i < 2000; ++i) {
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
  }
};

}  // namespace saver_test
