// The archive's columns: which groups and variables a row holds, in what order, and how each
// cell is written.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <random>

#include "archive/columns.h"
#include "model/codepage.h"
#include "support/archive_fixture.h"

namespace vantrel {
namespace {

using testing::ArchiveTest;
using testing::SplitCells;

// Builds the expected header text for one group: each attribute gets the prefix and a trailing
// semicolon, so joined groups need no separator between them.
std::string Join(std::string_view prefix, std::initializer_list<const char*> attrs) {
  std::string out;
  for (const char* a : attrs) out.append(prefix).append(a).append(";");
  return out;
}

// Pairs each header name with the cell at the same position in a row stamped "s"; the loop stops
// at the shorter list, so a count mismatch is reported without reading past either, and a repeated
// name keeps its first cell.
std::map<std::string, std::string> CellsByName(const Workspace& ws) {
  std::map<std::string, std::string> out;
  std::string row;
  AppendArchiveRow(ws, "s", row);
  const auto names = SplitCells(ArchiveHeaderLine(ws));
  const auto cells = SplitCells(row);
  EXPECT_EQ(names.size(), cells.size());
  for (size_t i = 0; i < names.size() && i < cells.size(); ++i) out.emplace(names[i], cells[i]);
  return out;
}

using ArchiveColumns = ArchiveTest;

// With one application and one default processor the header has 53 columns: SystemTime, 15
// application attributes and 37 processor attributes, each followed by a semicolon.
TEST_F(ArchiveColumns, MinimalModelHeaderAndRow) {
  Workspace ws;
  AppAdd(ws);
  ProcAdd(ws.Apps[1]);

  const std::string header =
      "SystemTime;" +
      Join("App1.", {"name", "comment", "ProcN", "timeStep", "timeCounter", "timeSave", "CurTime",
                     "timeUnit", "SimMode", "GoApp", "runN", "status", "ActMode", "ReqMode",
                     "InitRequired"}) +
      Join("App1.Processor1.",
           {"name",       "comment",     "status",       "ActMode",   "ReqMode",   "EFN",
            "VSN",        "TunN",        "PVN",          "PVOrderN",  "VesCV",     "Penalty",
            "KPIPr",      "ReCalcOn",    "ServerN",      "LinkN",     "OPCmode",   "WDServerID",
            "IsAliveTag", "isAlive",     "ItIsAliveTag", "heIsAlive", "AliveTime", "WDNum",
            "WDUsing",    "ControlMode", "VSID",         "VSOrder",   "MVindex",   "CVindex",
            "DVindex",    "POVindex",    "CurVSID",      "CurMVN",    "CurCVN",    "CurDVN",
            "CurPOVN"});
  EXPECT_EQ(ArchiveHeaderLine(ws), header);
  EXPECT_EQ(SplitCells(header).size(), 53u);

  std::string row;
  AppendArchiveRow(ws, "12.03.2023/9:05:07", row);
  // Texts are expected in Cp1251 and flags as True or False; the names and the minute unit are the
  // defaults AppAdd and ProcAdd leave, and empty fields stay empty between their semicolons.
  const std::string expected = "12.03.2023/9:05:07;" + Utf8ToCp1251("Приложение 1") +
                               ";;1;1;0;1;0;" + Utf8ToCp1251("мин") +
                               ";True;False;10;0;2;2;False;" + Utf8ToCp1251("Процессор 1") +
                               ";;0;0;0;0;0;0;0;0;"                    // status .. PVOrderN
                               "10;15;0;False;0;0;False;0;;0;;0;0;0;"  // VesCV .. WDNum
                               ";"                                     // WDUsing
                               "0;0;0;0;0;0;0;0;0;0;0;0;";             // ControlMode .. CurPOVN
  EXPECT_EQ(row, expected);
}

TEST_F(ArchiveColumns, GroupsComeInOrderWithVariablesByRole) {
  Workspace ws;
  testing::SmallModel(ws, 4);  // set order 1, matrix order 2, variables 3..6
  TProcessor& proc = ws.Apps[1].Procs[1];
  proc.PVs[1].role = kRolePOV;
  proc.PVs[2].role = kRoleMV;
  proc.PVs[3].role = kRoleCV;
  proc.PVs[4].role = kRoleNone;
  EFAdd(proc);
  ServerAdd(proc);
  LinkAdd(proc);
  WDAdd(proc);
  proc.Tuns[1].Resize(20, 3);

  const auto names = SplitCells(ArchiveHeaderLine(ws));
  // The terms follow the group order checked below: the application and processor columns, then
  // EF, VS, the matrix with 15 columns for each of its 20 x 3 transfer functions, Server, Link, WD
  // and four variables of 94 columns each.
  ASSERT_EQ(names.size(), 1u + 15 + 37 + 13 + 18 + (24 + 20 * 3 * 15) + 2 + 7 + 8 + 4 * 94);
  std::vector<std::string> groups;  // the group word of each processor-level column, once
  for (const std::string& n : names) {
    if (n.rfind("App1.Processor1.", 0) != 0) continue;
    // The group is the text after the processor prefix up to the next dot, empty for the
    // processor's own attributes, and it is pushed only when it differs from the previous one, so
    // a group split in two would show twice.
    const std::string rest = n.substr(16);
    const size_t dot = rest.find('.');
    const std::string group = dot == std::string::npos ? "" : rest.substr(0, dot);
    if (groups.empty() || groups.back() != group) groups.push_back(group);
  }
  // TF(i-o) columns start with "Tun1." too, so the matrix is one group.
  const std::vector<std::string> expected{"",    "EF1", "VS1", "Tun1", "Server1", "Link1",
                                          "WD1", "PV5", "PV4", "PV3",  "PV6"};
  // The variables do not come in their list order but are laid out by the roles set above.
  EXPECT_EQ(groups, expected);

  // The EF name column carries a trailing space in its name, and matrix cells are named by input
  // and output, up to the i20-o3 corner of the resized matrix.
  for (const char* n : {"App1.Processor1.EF1.name ", "App1.Processor1.Tun1.TF(i2-o1).k",
                        "App1.Processor1.Tun1.TF(i20-o3).typ", "App1.Processor1.PV6.WDAction",
                        "App1.Processor1.Server1.Alias", "App1.Processor1.WD1.Value"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), n), names.end()) << n;
  }
}

TEST_F(ArchiveColumns, CellsFollowTheFieldTypes) {
  Workspace ws;
  testing::SmallModel(ws, 2);
  TProcessor& proc = ws.Apps[1].Procs[1];
  TEF& ef = proc.EFs[EFAdd(proc)];
  ef.PVNum = 2;
  ef.PVID[1] = 1, ef.PVID[2] = 2;
  ef.K[2] = 0.5;
  ef.OptimizationDirect = 7;
  ef.name = "a;b\r\nc";
  TTun& tun = proc.Tuns[1];
  tun.Resize(2, 1);
  tun.Ctrl(1, 1) = 1;
  tun.Kmodel(1, 1) = 0.25;
  tun.NeedsSetup = true;
  tun.TF(2, 1).expression.Source = "x;y";
  TPV& pv = proc.PVs[1];
  pv.Kalman = 1.0 / 3;
  pv.ServiceMode = true;
  pv.Trajectory[100] = -1.5;
  pv.LabTime = "вчера";
  TVarSet& vs = proc.VSs[1];
  vs.VarN = 1000;  // a damaged count never reads past the list
  const int order = pv.Order;

  auto cells = CellsByName(ws);
  const std::string p = "App1.Processor1.";
  const std::string v = p + "PV" + std::to_string(order) + ".";
  // Cell text cannot break the row: the semicolon becomes a comma, and the carriage return and
  // line feed each become a space.
  EXPECT_EQ(cells[p + "EF1.name "], "a,b  c");
  // Lists are written element by element, each followed by a comma, and only the first PVNum
  // entries; K[1] was not set here and reads 1, Ctrl keeps its zeros.
  EXPECT_EQ(cells[p + "EF1.PVID"], "1,2,");
  EXPECT_EQ(cells[p + "EF1.K"], "1,0.5,");
  EXPECT_EQ(cells[p + "EF1.Ctrl"], "0,0,");
  // A coded field is written as its Cp1251 text, not as its number.
  EXPECT_EQ(cells[p + "EF1.OptimizationDirect"], Utf8ToCp1251("не оптимизировать"));
  // A matrix is written row by row, each row in parentheses and followed by a comma; after
  // Resize(2, 1) that is two rows of one value.
  EXPECT_EQ(cells[p + "Tun1.Ctrl"], "(1,),(0,),");
  EXPECT_EQ(cells[p + "Tun1.Kmodel"], "(0.25,),(0,),");
  EXPECT_EQ(cells[p + "Tun1.K0real"], "");
  // Column names need not match field names: NeedsSetup is archived as InitNeeded, and ServiceMode
  // as RemoteLocalStatus.
  EXPECT_EQ(cells[p + "Tun1.InitNeeded"], "True");
  EXPECT_EQ(cells[p + "Tun1.TF(i2-o1).str"], "x,y");
  // The VarID cell holds no semicolon, so it stays one cell, and its 100 commas show a list of
  // fixed length however large VarN is.
  EXPECT_EQ(SplitCells(cells[p + "VS1.VarID"] + ";").size(), 1u);
  EXPECT_EQ(std::count(cells[p + "VS1.VarID"].begin(), cells[p + "VS1.VarID"].end(), ','), 100);
  // Kalman feeds both averageA and KalmanSpeed, each rounded to fifteen significant digits.
  EXPECT_EQ(cells[v + "averageA"], "0.333333333333333");
  EXPECT_EQ(cells[v + "KalmanSpeed"], "0.333333333333333");
  EXPECT_EQ(cells[v + "RemoteLocalStatus"], "True");
  EXPECT_EQ(cells[v + "FV"], "");
  EXPECT_EQ(cells[v + "LabTime"], Utf8ToCp1251("вчера"));
  // Trajectory is written in full, so the entry set at index 100 is the last of its 100 elements.
  const std::string& trajectory = cells[v + "Trajectory"];
  EXPECT_EQ(std::count(trajectory.begin(), trajectory.end(), ','), 100);
  EXPECT_TRUE(trajectory.ends_with(",-1.5,"));

  // The UTF-8 view for tools that print one column.
  for (const auto& [name, text] : ArchiveModelCells(ws, "st")) {
    if (name == v + "LabTime") {
      EXPECT_EQ(text, "вчера");
    }
    if (name == "SystemTime") {
      EXPECT_EQ(text, "st");
    }
  }
}

TEST_F(ArchiveColumns, RealsHaveFifteenSignificantDigits) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double x;
    const char* text;
  } cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {0.2, "0.2"},
      {-2.5, "-2.5"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {0.0001, "0.0001"},
      {0.00001, "1E-05"},
      {1.5e20, "1.5E20"},
      {1e15, "1E15"},
      {999999999999999, "999999999999999"},
      {123456.789, "123456.789"},
      {1.23456789012345678e17, "1.23456789012346E17"},
      {std::nan(""), "NAN"},
      {inf, "INF"},
      {-inf, "-INF"},
  };
  for (const auto& c : cases) EXPECT_EQ(ArchiveRealText(c.x), c.text) << c.x;
  // The separator setting changes later calls, in the exponent form as well.
  SetDecimalSeparator(',');
  EXPECT_EQ(ArchiveRealText(0.5), "0,5");
  EXPECT_EQ(ArchiveRealText(2.5e-7), "2,5E-07");
}

// The fast digit generation must agree with the exact one everywhere, ties included.
TEST_F(ArchiveColumns, RealsMatchTheExactFifteenDigitRounding) {
  // The reference is std::to_chars in general form at precision 15, rewritten into the archive's
  // spelling: the e upper-cased, plus signs dropped and negative zero written as 0.
  auto exact = [](double x) {
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, 15);
    std::string out;
    for (const char* p = buf; p != r.ptr; ++p) {
      if (*p == 'e') {
        out += 'E';
      } else if (*p != '+') {
        out += *p;
      }
    }
    return out == "-0" ? std::string("0") : out;
  };
  // The fixed seed makes each failing value reproducible, and the hex float in the message gives
  // its exact bits.
  std::mt19937_64 rng(20230312);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  std::uniform_int_distribution<int> exponent(-7, 17);
  std::uniform_int_distribution<long long> digits(100000000000000LL, 999999999999999LL);
  // Each third value is in turn a plain random number, a 16-digit tie or an exact 15-digit number
  // scaled down by up to 10^18, and every odd index is negated, so all kinds are covered with both
  // signs.
  for (int i = 0; i < 300000; ++i) {
    double x = mantissa(rng) * std::pow(10.0, exponent(rng));
    if (i % 3 == 1) {
      // A 16-digit decimal ending in 5: the rounding tie of the 15-digit format.
      x = (static_cast<double>(digits(rng)) * 10 + 5) * std::pow(10.0, exponent(rng) - 15);
    } else if (i % 3 == 2) {
      x = static_cast<double>(digits(rng)) / std::pow(10.0, (i / 3) % 19);  // 15 exact digits
    }
    if (i % 2) x = -x;
    ASSERT_EQ(ArchiveRealText(x), exact(x)) << std::hexfloat << x;
  }
  // Where the notation or the number of digits changes: a few steps either side of every power
  // of ten, and of the fifteen nines that round up into the next power.
  for (int e = -8; e <= 17; ++e) {
    // The bases are 10^e, fifteen nines times 10^(e+1), and the 16-digit value that rounds up into
    // the next power; forty neighbouring doubles on each side of each base are checked.
    for (const double base : {std::pow(10.0, e), 0.999999999999999 * std::pow(10.0, e + 1),
                              0.9999999999999995 * std::pow(10.0, e + 1)}) {
      double up = base, down = base;
      for (int step = 0; step < 40; ++step) {
        for (const double x : {up, down, -up}) {
          ASSERT_EQ(ArchiveRealText(x), exact(x)) << std::hexfloat << x;
        }
        up = std::nextafter(up, HUGE_VAL);
        down = std::nextafter(down, 0.0);
      }
    }
  }
}

// Values and names leave the key unchanged; each structural change must alter the key and the
// header, and the key after one change is the baseline for the next, while the header is always
// compared with the original.
TEST_F(ArchiveColumns, LayoutKeyFollowsStructureOnly) {
  Workspace ws;
  testing::SmallModel(ws, 3);
  TProcessor& proc = ws.Apps[1].Procs[1];
  std::vector<int> before, after;
  ArchiveLayoutKey(ws, before);

  proc.PVs[1].ProcValue = 42;  // values never change the header
  proc.name = "другое";
  ArchiveLayoutKey(ws, after);
  EXPECT_EQ(before, after);

  const std::string header = ArchiveHeaderLine(ws);
  const std::function<void()> changes[] = {
      [&] { proc.PVs[2].role = kRoleCV; },  // role order
      [&] { PVAdd(proc); },
      [&] { proc.Tuns[1].Resize(1, 1); },
      [&] { EFAdd(proc); },
      [&] { LinkAdd(proc); },
  };
  for (const auto& change : changes) {
    change();
    ArchiveLayoutKey(ws, after);
    EXPECT_NE(before, after);
    EXPECT_NE(ArchiveHeaderLine(ws), header);
    before = after;
  }
}

}  // namespace
}  // namespace vantrel
