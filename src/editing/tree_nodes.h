// The navigation tree as a plain list: one node per application, processor, variable set,
// relation matrix, estimator and simulation, in tree order, with the text, kind, picture and
// positions the window shows and selects by. The window turns the list into its tree widget; the
// list has no size limit, so a model of any size keeps every node.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/workspace.h"

namespace vantrel {

struct TreeNode {
  int depth = 0;  // 0 application, 1 processor, 2 a part of a processor
  int kind = 0;   // the page state the node opens (kPageApp, kPageProc, kPageSet, ...)
  int image = 0;  // the picture's number in the tree's image list
  int app = 0;    // positions of the application, processor and item the node stands for
  int proc = 0;
  int item = 0;
  std::string text;
  friend bool operator==(const TreeNode&, const TreeNode&) = default;
};

// The file name of a path without its folders ("" for "").
std::string FileNameOnly(std::string_view path);

// An application's node: its name and, in brackets, its file name without folders, with "*" after
// it when the application has changes its file does not hold ("Печь (plant.flt*)"). One never
// saved shows "()", and "(*)" once it has been changed since it was created.
std::string AppNodeText(const TApp& app, bool unsaved = false);

// Every node of the tree, in tree order: each application, under it each processor, under that
// its sets, then its matrices, then its estimators, and last "Симуляция". `unsaved` tells which
// applications have changes their files do not hold (none when not given).
std::vector<TreeNode> TreeNodes(const Workspace& ws,
                                const std::function<bool(const TApp&)>& unsaved = {});

// The index of the node that stands for the object of page state `page` at the given positions:
// the node itself when there is one (a relation's is its matrix's), else its processor's node,
// else its application's node;
// -1 for the start page or when none is left.
int FindTreeNode(const std::vector<TreeNode>& nodes, int page, int app, int proc, int item);

// The tree's pop-up menu offers the save, close, add and delete commands only while there is a
// current application and it is not running.
bool TreeMenuAppItemsVisible(const Workspace& ws);

}  // namespace vantrel
