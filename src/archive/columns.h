// The archive's columns: the header line that names every field of the model and the row that
// holds their values. Both come from one walk over the model, so a row always has exactly one
// cell per header column, in the same order. Texts are produced as the file's bytes
// (Windows-1251); the header is ASCII.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/workspace.h"

namespace vantrel {

// Column counts of each group, and the whole header line of a model, every name followed by
// ";" and no line end: "SystemTime;App1.name;...".
inline constexpr int kAppColumns = 15;
inline constexpr int kProcColumns = 37;
inline constexpr int kEFColumns = 13;
inline constexpr int kVSColumns = 18;
inline constexpr int kTunColumns = 24;
inline constexpr int kTFColumns = 15;
inline constexpr int kServerColumns = 2;
inline constexpr int kLinkColumns = 7;
inline constexpr int kWDColumns = 8;
inline constexpr int kPVColumns = 94;
std::string ArchiveHeaderLine(const Workspace& ws);

// Appends the model's value cells (each followed by ";", no line end) after a first cell
// `stamp` + ";". Texts are written in Windows-1251 with ";" turned into "," and line breaks into
// blanks, so that no text can shift the columns after it.
void AppendArchiveRow(const Workspace& ws, std::string_view stamp, std::string& out);

// What decides the header, as a flat list of numbers: the counts of every table and the
// identities of the variables in role order. Two models give the same header exactly when they
// give the same key, and the key costs a few numbers per object instead of thousands of names.
void ArchiveLayoutKey(const Workspace& ws, std::vector<int>& key);

// Every column of the model with the text its cell would hold now (in UTF-8), for tools that
// ask for one column by name.
std::vector<std::pair<std::string, std::string>> ArchiveModelCells(const Workspace& ws,
                                                                   std::string_view stamp);

// Cell texts of single values: reals in the general format with 15 significant digits and the
// decimal separator of model/text.h ("0.333333333333333", "1E-05", "1.5E20", "NAN", "-INF").
std::string ArchiveRealText(double x);
void AppendArchiveReal(std::string& out, double x, char separator);
// A text as the file holds it (see AppendArchiveRow).
void AppendArchiveText(std::string& out, std::string_view utf8);

}  // namespace vantrel
