// Program.LoadString takes the text of a string-bank element of the running script's module, by
// index or by name, releases the element again, and turns an element it cannot have into error
// 79, which an OnError handler receives as an event.
#include <string>

#include <gtest/gtest.h>

#include "engine/services/memory_container.h"
#include "engine/tests/events_test_support.h"
#include "player/player_classes.h"

namespace {

using events_test::ScriptRunner;

CMemoryModule* AddTexts(ScriptRunner& run, CMemoryBank** texts) {
  auto* container = dynamic_cast<CMemoryAppContainer*>(run.Interpreter().GetContainer());
  if (container == nullptr) return nullptr;
  CMemoryModule* module = container->AddModule("Main");
  module->AddBank("Scripts", BANK_TYPE_SCRIPT)->AddElement("Other", "x = 1;");
  *texts = module->AddBank("Texts", BANK_TYPE_STRING);
  return module;
}

TEST(ProgramLoadString, ReadsElementsByNameIndexAndPath) {
  ScriptRunner run(&RegisterPlayerClasses);
  CMemoryBank* texts = nullptr;
  ASSERT_NE(AddTexts(run, &texts), nullptr);
  texts->AddElement("Title", "Hello there");
  texts->AddElement("Empty", "");
  ASSERT_EQ(run.Run(R"(
byName = LoadString('title');
byIndex = LoadString(0);
byPath = LoadString('Main://Texts/Title');
empty = LoadString('Empty');
byString = New String('Title');
)"),
            0);
  EXPECT_EQ(run.Text("byName"), "Hello there");
  EXPECT_EQ(run.Text("byIndex"), "Hello there");
  EXPECT_EQ(run.Text("byPath"), "Hello there");
  EXPECT_EQ(run.Text("empty"), "");
  EXPECT_EQ(run.Text("byString"), "Hello there");
  // Every element that was loaded was released again.
  EXPECT_EQ(texts->loadCount, 0);
}

TEST(ProgramLoadString, ElementsThatCannotBeHadRaise79) {
  const char* const arguments[] = {"'Missing'", "7", "-1", "'Broken'", "'Main://Scripts/Other'"};
  for (const char* argument : arguments) {
    SCOPED_TRACE(argument);
    ScriptRunner run(&RegisterPlayerClasses);
    CMemoryBank* texts = nullptr;
    ASSERT_NE(AddTexts(run, &texts), nullptr);
    texts->AddElement("Broken", "")->loadFails = true;
    const std::string script = std::string("codes = '';\n"
                                           "Function ErrorHandler(code) { codes = codes + code + ','; }\n"
                                           "Program.OnError = ErrorHandler;\n"
                                           "s = LoadString(") +
                               argument + ");\nx = 1;\ny = New String(" + argument + ");\n";
    // LoadString's 79 becomes an event; the construction's 79 is followed by 38, which ends the run.
    EXPECT_EQ(run.Run(script), 38);
    EXPECT_EQ(run.Text("codes"), "79,");
  }
}

}  // namespace
