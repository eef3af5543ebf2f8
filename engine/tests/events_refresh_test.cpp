// The refresh pass: objects without a window first, then the surfaces (again while refreshing
// one dirties another, at most four more rounds), then the objects with a window.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/interpreter/interpreter.h"
#include "engine/interpreter/refresh.h"
#include "engine/services/interpreter_thread_record.h"
#include "engine/services/neighbour_services.h"

namespace {

enum class Kind { Plain, Surface, Windowed };

class TestRefresh : public CIRefresh {
 public:
  TestRefresh(CInterpretor& run, std::string name, Kind kind, std::vector<std::string>& log)
      : CIRefresh(&run, kind == Kind::Surface), m_name(std::move(name)), m_kind(kind), m_log(log) {}
  ~TestRefresh() override { Unregister(); }

  void Refresh() override {
    CIRefresh::Refresh();
    m_log.push_back(m_name);
    for (TestRefresh* target : draws_into) target->SetDirty();
  }
  std::int32_t HasWindow() override { return m_kind == Kind::Windowed ? 1 : 0; }
  bool IsSurface() const { return m_kind == Kind::Surface; }
  void Clean() { m_dirty = 0; }

  std::vector<TestRefresh*> draws_into;

 private:
  std::string m_name;
  Kind m_kind;
  std::vector<std::string>& m_log;
};

bool IsTestSurface(const CIRefresh* object) {
  const auto* test = dynamic_cast<const TestRefresh*>(object);
  return test != nullptr && test->IsSurface();
}

class EventsRefresh : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = GetNeighbourHooks().isSurface;
    GetNeighbourHooks().isSurface = &IsTestSurface;
    run_ = new CInterpretor(0, &record_);
  }
  void TearDown() override {
    objects_.clear();
    run_->Destroy();
    GetNeighbourHooks().isSurface = saved_;
  }
  TestRefresh& Make(const char* name, Kind kind) {
    objects_.push_back(std::make_unique<TestRefresh>(*run_, name, kind, log_));
    return *objects_.back();
  }

  InterpreterThreadRecord record_;
  CInterpretor* run_ = nullptr;
  std::vector<std::string> log_;
  std::vector<std::unique_ptr<TestRefresh>> objects_;
  bool (*saved_)(const CIRefresh*) = nullptr;
};

TEST_F(EventsRefresh, PlainThenSurfacesThenWindows) {
  // Surfaces register at the head of the list, the others at the tail.
  Make("window1", Kind::Windowed);
  Make("plain1", Kind::Plain);
  Make("surfaceA", Kind::Surface);
  Make("plain2", Kind::Plain);
  Make("surfaceB", Kind::Surface);
  Make("window2", Kind::Windowed);
  EXPECT_EQ(run_->IsRefreshPending(), 1);
  run_->RefreshAll();
  const std::vector<std::string> expected = {"plain1", "plain2", "surfaceB", "surfaceA", "window1", "window2"};
  EXPECT_EQ(log_, expected);
  EXPECT_EQ(run_->IsRefreshPending(), 0);
  EXPECT_EQ(run_->IsRefreshInProgress(), 0);

  // Only what is dirty again is refreshed again.
  log_.clear();
  objects_[3]->SetDirty();
  EXPECT_EQ(run_->IsRefreshPending(), 1);
  run_->RefreshAll();
  EXPECT_EQ(log_, std::vector<std::string>{"plain2"});
}

TEST_F(EventsRefresh, ASurfaceDirtiedByAnotherIsRefreshedInTheSamePass) {
  // Made first, so it stands last among the surfaces: it is refreshed first and dirties the
  // clean surfaces that stand before it.
  TestRefresh& source = Make("source", Kind::Surface);
  TestRefresh& target = Make("target", Kind::Surface);
  TestRefresh& window = Make("window", Kind::Windowed);
  run_->RefreshAll();
  log_.clear();
  source.draws_into.push_back(&target);
  source.SetDirty();
  window.SetDirty();
  run_->RefreshAll();
  const std::vector<std::string> expected = {"source", "target", "window"};
  EXPECT_EQ(log_, expected);
}

TEST_F(EventsRefresh, AtMostFourExtraRoundsForAChainOfSurfaces) {
  // c0 draws into c1, c1 into c2 ... c4 into c5; each later one stands before the earlier ones.
  TestRefresh* chain[6];
  for (int i = 0; i < 6; ++i) chain[i] = &Make(("c" + std::to_string(i)).c_str(), Kind::Surface);
  TestRefresh& window = Make("window", Kind::Windowed);
  run_->RefreshAll();
  log_.clear();
  for (int i = 0; i < 5; ++i) chain[i]->draws_into.push_back(chain[i + 1]);
  chain[0]->SetDirty();
  window.SetDirty();
  run_->RefreshAll();
  const std::vector<std::string> expected = {"c0", "c1", "c2", "c3", "c4", "window"};
  EXPECT_EQ(log_, expected);
  // The last one of the chain waits for the next pass.
  EXPECT_EQ(chain[5]->IsDirty(), 1);
  EXPECT_EQ(window.IsDirty(), 0);
}

TEST_F(EventsRefresh, AnUnregisteredObjectIsNotRefreshed) {
  TestRefresh& gone = Make("gone", Kind::Plain);
  Make("kept", Kind::Plain);
  gone.Unregister();
  EXPECT_EQ(gone.GetListId(), 0);
  run_->RefreshAll();
  EXPECT_EQ(log_, std::vector<std::string>{"kept"});
}

TEST_F(EventsRefresh, ScheduleRefreshMakesThePassDueAtOnce) {
  Make("plain", Kind::Plain);
  run_->RefreshAll();
  run_->ScheduleRefresh();
  EXPECT_EQ(run_->IsRefreshPending(), 1);
}

}  // namespace
