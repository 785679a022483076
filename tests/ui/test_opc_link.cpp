// The plant link in the main window offscreen: "Включить связи по ОРС" on the simulation page
// switches the exchange of the demo heater's OPC variant, the start page's boxes show the
// client's lines, the state label tells whether the connections came up, a step reads and
// writes the plant, and a server certificate not yet trusted is shown and trusted on request.
// The plant is a simulated server in the window's own process and a real OPC UA server on
// 127.0.0.1.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <thread>

#include "support/scripted_prompter.h"
#include "support/ua_test_server.h"
#include "support/widget_input.h"
#include "ui/charts/trend_charts.h"
#include "ui/main_form.h"
#include "ui/opc_link.h"
#include "ui/pages/sim_page.h"

namespace vantrel::ui {
namespace {

using namespace std::chrono_literals;

class OpcLinkWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    pki_ = new QTemporaryDir;
    setenv("VANTREL_OPC_PKI", (Pki() / "client").c_str(), 1);
  }
  static void TearDownTestSuite() {
    delete pki_;
    pki_ = nullptr;
  }
  static std::filesystem::path Pki() { return pki_->path().toStdString(); }

  OpcLinkWindow() : form(prompt, std::filesystem::path(recovery.path().toStdString())) {
    form.show();
    form.OpenAppFile(VANTREL_SOURCE_DIR "/examples/heater_opc.flt");
    form.Ws().CurProc = 1;
    form.ShowPage(kPageSim);
    sim = form.findChild<SimulationPage*>();
  }

  TProcessor& Proc() { return form.Ws().CurrentApp()->Procs[1]; }
  TPV& Var(const std::string& name) {
    for (TPV& pv : Proc().PVs) {
      if (pv.name == name) return pv;
    }
    throw std::runtime_error("no variable " + name);
  }
  std::string Memo(const char* name) {
    return form.findChild<QPlainTextEdit*>(name)->toPlainText().toStdString();
  }
  std::string State() { return Child<QLabel>(sim, "simOpcState")->text().toStdString(); }
  // Steps until `done` holds: a real server's cache is refreshed every 500 ms.
  bool StepUntil(const std::function<bool()>& done, std::chrono::seconds limit = 20s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      QTest::mouseClick(Child<QPushButton>(sim, "simStep"), Qt::LeftButton);
      if (done()) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(200ms);
    }
  }

  static QTemporaryDir* pki_;
  QTemporaryDir recovery;
  ScriptedPrompter prompt;
  TMainForm form;
  SimulationPage* sim = nullptr;
};

QTemporaryDir* OpcLinkWindow::pki_ = nullptr;

// The switch exchanges with the simulated plant and follows the processor shown.
TEST_F(OpcLinkWindow, SwitchExchangesAndFollowsTheProcessor) {
  ASSERT_NE(sim, nullptr);
  Proc().Servers[1].name = "sim:heater";
  SimOpcServer& plant = form.Opc().Simulated().Server("heater");
  for (const TLink& link : Proc().Links) plant.Set(link.Tag, "0");
  plant.Set("ns=1;s=TI301.PV", "377.5");
  EXPECT_EQ(State(), "ОРС выкл.");

  QTest::mouseClick(Child<QCheckBox>(sim, "simOpc"), Qt::LeftButton);
  EXPECT_TRUE(Proc().OPCmode);
  EXPECT_EQ(Memo("memo2"),
            "Inited\nConnected to OPC server sim:heater\nAdded group to server sim:heater\n"
            "Connected");
  EXPECT_NE(Memo("memo").find("Group.connect attempt ns=1;s=FIC101.SP 0\nGroup.connect"),
            std::string::npos);
  EXPECT_EQ(State(), "Связь установлена");

  QTest::mouseClick(Child<QPushButton>(sim, "simStep"), Qt::LeftButton);
  EXPECT_EQ(Var("TI301").ProcValue, 377.5);
  ASSERT_FALSE(plant.Writes().empty());
  EXPECT_EQ(plant.Writes().front().first, "ns=1;s=FIC101.SP");

  // Showing the processor with its exchange off (as after loading) clears the box.
  Proc().OPCmode = false;
  form.ShowPage(kPageProc);
  EXPECT_FALSE(Child<QCheckBox>(sim, "simOpc")->isChecked());
  EXPECT_EQ(State(), "Связь отключена");
  // And one whose exchange is on ticks it and connects again.
  Proc().OPCmode = true;
  form.ShowPage(kPageSim);
  EXPECT_TRUE(Child<QCheckBox>(sim, "simOpc")->isChecked());
  EXPECT_EQ(State(), "Связь установлена");
  EXPECT_EQ(plant.liveObjects, 1);  // the old session went before the new one came
}

// The plant lost during a run and back: the state label, a timed line with the reason in the
// start page's log, a warning over the trends and the links' health all say so, and say when it
// is back.
TEST_F(OpcLinkWindow, LostPlantIsShownWhereTheEngineerLooks) {
  Proc().Servers[1].name = "sim:heater";
  SimOpcServer& plant = form.Opc().Simulated().Server("heater");
  for (const TLink& link : Proc().Links) plant.Set(link.Tag, "0");
  QTest::mouseClick(Child<QCheckBox>(sim, "simOpc"), Qt::LeftButton);
  QTest::mouseClick(Child<QPushButton>(sim, "simStep"), Qt::LeftButton);
  ASSERT_EQ(State(), "Связь установлена");
  EXPECT_EQ(sim->Trends()->PlantWarning(), "");

  plant.down = true;
  plant.downReason = "connection refused";
  QTest::mouseClick(Child<QPushButton>(sim, "simStep"), Qt::LeftButton);
  EXPECT_EQ(State(), kOpcStateFailed);
  const std::regex lost(
      "(^|\\n)\\d\\d:\\d\\d:\\d\\d Connection to OPC server sim:heater lost: connection refused"
      "($|\\n)");
  EXPECT_TRUE(std::regex_search(Memo("memo2"), lost)) << Memo("memo2");
  EXPECT_EQ(sim->Trends()->PlantWarning(), kOpcStateFailed);
  for (const TLink& link : Proc().Links) EXPECT_EQ(link.LinkHealth, 0) << link.Tag;

  plant.down = false;
  QTest::mouseClick(Child<QPushButton>(sim, "simStep"), Qt::LeftButton);
  EXPECT_EQ(State(), "Связь установлена");
  EXPECT_NE(Memo("memo2").find("Connection to OPC server sim:heater restored"), std::string::npos);
  EXPECT_EQ(sim->Trends()->PlantWarning(), "");
  for (const TLink& link : Proc().Links) EXPECT_EQ(link.LinkHealth, kOpcQualityGood) << link.Tag;
}

TEST_F(OpcLinkWindow, UnreachableServerIsNotShownAsConnected) {
  Proc().Servers[1].name = "sim:nowhere";
  QTest::mouseClick(Child<QCheckBox>(sim, "simOpc"), Qt::LeftButton);
  EXPECT_EQ(Memo("memo2"), "Inited\nError in connect to OPC server sim:nowhere\nConnected");
  EXPECT_EQ(State(), kOpcStateFailed);
  Var("TI301").ProcValue = 1;
  QTest::mouseClick(Child<QPushButton>(sim, "simStep"), Qt::LeftButton);
  EXPECT_EQ(Var("TI301").ProcValue, 1);
}

// A real server is read through the window, its certificate trusted on request.
TEST_F(OpcLinkWindow, RealServerReadAndCertificateTrusted) {
  testing::UaTestServer server(testing::FreePort(), Pki(), "secure");
  ASSERT_TRUE(server.Start()) << "the OPC UA test server did not start; run npm ci in "
                                 "src/opc/bridge (scripts/test does)";
  Proc().Servers[1].name = server.Url();
  // The outlet temperature reads the test server's flow instead.
  for (TLink& link : Proc().Links) {
    if (link.Tag == "ns=1;s=TI301.PV") link.Tag = "ns=1;s=FIC101.PV";
  }
  prompt.answers = {true};  // trust the certificate when asked

  QTest::mouseClick(Child<QCheckBox>(sim, "simOpc"), Qt::LeftButton);
  EXPECT_EQ(State(), kOpcStateFailed);  // refused: not trusted yet
  QApplication::processEvents();        // the question comes once the switch is over
  ASSERT_EQ(prompt.boxes.size(), 1u);
  EXPECT_EQ(prompt.boxes[0].kind, "ask");
  EXPECT_NE(prompt.boxes[0].text.find("Отпечаток: "), std::string::npos);
  EXPECT_EQ(State(), "Связь установлена");
  // The test server knows only some of the heater's tags: the others are refused, one by one.
  EXPECT_NE(Memo("memo").find("Group.connect attempt ns=1;s=FIC101.PV 0\nGroup.connect\n"),
            std::string::npos);
  EXPECT_NE(Memo("memo").find("Group.connect attempt ns=1;s=TI304.PV -"), std::string::npos);
  EXPECT_TRUE(StepUntil([&] { return Var("TI301").ProcValue == 12.5; }));
  EXPECT_NE(server.Get("FIC101.SP"), "0");  // the fuel MV's value went to its set point
}

}  // namespace
}  // namespace vantrel::ui
