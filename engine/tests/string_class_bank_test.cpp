// New String takes the text of a string-bank element of the running script's module, by index
// or by name, and releases the element again. (Program.LoadString: player/tests.)
#include <string>

#include <gtest/gtest.h>

#include "engine/services/memory_container.h"
#include "engine/tests/events_test_support.h"

namespace {

using events_test::ScriptRunner;

// Gives each test a fresh interpreter whose module "Main" has a script bank in front of a string
// bank, so a lookup by index or bare name has to pick the bank by type.
class StringBank : public testing::Test {
 protected:
  void SetUp() override {
    auto* container = dynamic_cast<CMemoryAppContainer*>(run_.Interpreter().GetContainer());
    ASSERT_NE(container, nullptr);
    CMemoryModule* module = container->AddModule("Main");
    module->AddBank("Scripts", BANK_TYPE_SCRIPT)->AddElement("Other", "x = 1;");
    bank_ = module->AddBank("Texts", BANK_TYPE_STRING);
    bank_->AddElement("Title", "Hello there");
    // Stands at index 1 on purpose: New String(1.9) gives "" only if the index is cut to 1, as
    // rounding to 2 would reach the element that fails to load.
    bank_->AddElement("Empty", "");
    broken_ = bank_->AddElement("Broken", "never read");
    broken_->loadFails = true;
  }

  ScriptRunner run_;
  CMemoryBank* bank_ = nullptr;
  CMemoryElement* broken_ = nullptr;
};

TEST_F(StringBank, NewStringReadsElements) {
  ASSERT_EQ(run_.Run(R"(
byName = New String('title');
byIndex = New String(0);
byReal = New String(1.9);
byPath = New String('Main://Texts/Title');
len = byName.Length();
)"),
            0);
  EXPECT_EQ(run_.Text("byName"), "Hello there");
  EXPECT_EQ(run_.Text("byIndex"), "Hello there");
  EXPECT_EQ(run_.Text("byReal"), "");
  EXPECT_EQ(run_.Text("byPath"), "Hello there");
  EXPECT_EQ(run_.Int("len"), 11);
  // Every element that was loaded was released again.
  EXPECT_EQ(bank_->loadCount, 0);
}

TEST_F(StringBank, ElementsThatCannotBeHadRaise79) {
  struct Case {
    const char* argument;
  };
  // In order: an unknown name, an index past the end, a negative index, an element whose load
  // fails, and a path to an element that exists but lies in a script bank.
  const Case cases[] = {{"'Missing'"}, {"7"}, {"-1"}, {"'Broken'"}, {"'Main://Scripts/Other'"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    // A new runner for each row, since a run that ended in an error leaves its globals behind.
    ScriptRunner run;
    auto* container = dynamic_cast<CMemoryAppContainer*>(run.Interpreter().GetContainer());
    CMemoryModule* module = container->AddModule("Main");
    module->AddBank("Scripts", BANK_TYPE_SCRIPT)->AddElement("Other", "x = 1;");
    module->AddBank("Texts", BANK_TYPE_STRING)->AddElement("Broken", "")->loadFails = true;
    // The argument is pasted in as script source, which is why the text rows carry their own
    // quotes. The handler is installed before the failing line, so an empty "codes" proves that it
    // was not called.
    const std::string script = std::string("codes = '';\n"
                                           "Function ErrorHandler(code) { codes = codes + code + ','; }\n"
                                           "Program.OnError = ErrorHandler;\n"
                                           "x = 1;\ny = New String(") +
                               c.argument + ");\nz = 1;\n";
    // The construction's 79 is followed by 38, which ends the run before any handler runs.
    EXPECT_EQ(run.Run(script), 38);
    EXPECT_EQ(run.Text("codes"), "");
    EXPECT_EQ(run.Global("z"), nullptr);
  }
}

}  // namespace
