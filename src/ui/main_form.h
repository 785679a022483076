// The workbench's main window: the navigation tree "Структура" on the left, one page at a time on
// the right under a header label, the status bar and the main menu. It owns the model roots (the
// workspace) and the run state for the life of the program, keeps the navigation state and the
// nodes of the tree, and runs the tree's commands and the application file commands.
#pragma once

#include <QMainWindow>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "editing/edit_history.h"
#include "editing/recovery.h"
#include "editing/tree_nodes.h"
#include "editing/unsaved.h"
#include "ui/page_host.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace vantrel::ui {

class GridModel;
class TformAbout;
class ArchiveFilterDialog;
class TFormGraphReport;
class TForm15;
class OpcLink;

class TMainForm final : public QMainWindow, public PageHost {
  Q_OBJECT
 public:
  // The program's window: the real boxes and dialogs, recovery copies in the user's data folder.
  explicit TMainForm(QWidget* parent = nullptr);
  // A window that asks through `prompter` and keeps its recovery copies in `recoveryDir`.
  TMainForm(Prompter& prompter, std::filesystem::path recoveryDir, QWidget* parent = nullptr);
  ~TMainForm() override;

  Workspace& Ws() override { return ws_; }
  RunState& Run() override { return run_; }
  Prompter& Prompt() override { return *prompt_; }
  Navigation& Nav() override { return nav_; }
  void ShowPage(int pageState) override;
  void RefreshPage() override;
  void RebuildTree() override;
  void SetHeader(const std::string& text) override;
  Dialogs* Dlg() override { return dialogs_.get(); }
  void OpcRefresh() override;
  void OpcLinksChanged() override;
  OpcLink& Opc() { return *opc_; }

  // "Загрузить приложение" once a file is chosen: checks its extension, opens it as the current
  // application and shows its page. Used by the command and for a file named at start.
  void OpenAppFile(const std::string& path);
  // Offers the recovery copies kept when the window last closed with unsaved changes: to open
  // them again (as changed applications), to keep them for a later start, or to discard them.
  void OfferRecovery();

  // Where the program keeps its recovery copies: "recovery" in the user's data folder.
  static std::filesystem::path DefaultRecoveryDir();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void ClearMemos() override;
  void ReplyShown(const EditReply& reply) override;

 private:
  // One page of the stack and what fills it when PageShow shows it.
  struct Page {
    int state;
    QWidget* widget;
    std::function<void()> fill;
  };

  TMainForm(Prompter* prompter, std::filesystem::path recoveryDir, QWidget* parent);
  void Create();
  void CreatePages();
  void AddPage(int state, QWidget* widget, std::function<void()> fill = {});
  // A page class with the page contract: constructed as (PageHost&, QWidget*), filled by Fill().
  template <class PageClass>
  PageClass* AddPage(int state) {
    auto* page = new PageClass(*this, pages_);
    AddPage(state, page, [page] { page->Fill(); });
    return page;
  }
  QWidget* BuildStartPage();
  QWidget* BuildAppPage();
  void BuildTreeMenu();
  // The menus "Файл" and "Правка" of the menu bar, and their keys.
  void BuildMainMenu();
  void BuildStatusBar();

  void PageShow();
  void FillAppPage();
  bool TreeSelect();
  void OpenSelectedNode();
  void SyncTreeSelection();
  void UpdateTreeMenu();
  void UpdateTitle();

  // The commands of the tree's pop-up menu and of the "Файл" menu.
  void NewApp();
  void AddCommand(EditReply (*command)(Workspace&));
  void DeleteCommand();
  void CloseAppCommand();
  void SaveApp();
  void SaveAppAs();
  void LoadApp();
  bool WriteApp(TApp& app, const std::string& path);
  void FillRecentMenu();

  // "Отменить" (back) and "Повторить" of the current application, and what their menu items
  // say: the step's name, or nothing to do while the application runs.
  void UndoCommand(bool back);
  void UpdateEditMenu();
  // The watchdogs' check before an application is saved: its findings go to the warning window,
  // which shows when something is missing; the save goes ahead in every case.
  void CheckWatchdogs();

  // Which applications have changes their files do not hold: all of them, or only `app`; the
  // marks on the applications' nodes and in the title follow.
  void FindUnsaved(const TApp* app = nullptr);
  // RebuildTree's steps: what belonged to closed applications and processors is dropped; the
  // tree is built anew from the model.
  void ForgetClosed();
  void BuildTree();
  // PageShow without noting the current application: the page of nav_.pageState filled.
  void FillShownPage();
  void ShowUnsaved(const TApp* app);
  bool Unsaved(const TApp& app) const { return unsaved_.contains(app.Serial); }
  void ReopenCopies(const std::vector<RecoveryCopy>& copies);
  void KeepRecoveryCopies();

  Workspace ws_;
  RunState run_;
  Navigation nav_;
  std::unique_ptr<Prompter> ownPrompter_;
  Prompter* prompt_;
  std::filesystem::path recoveryDir_;
  SavedStates saved_;           // what each application's file holds
  EditHistory history_;         // the steps of each application to undo and redo
  std::set<uint64_t> unsaved_;  // serials of the applications found changed
  // The recovery copies the window answers for: those it reopened and those it kept; replaced
  // when it keeps copies again.
  std::vector<RecoveryCopy> ownCopies_;

  std::vector<TreeNode> nodes_;
  std::vector<QTreeWidgetItem*> nodeItems_;
  std::vector<Page> pageList_;

  QTreeWidget* tree_ = nullptr;
  QMenu* treeMenu_ = nullptr;
  std::vector<QAction*> appActions_;      // the menu items shown only for a stopped application
  std::vector<QAction*> fileAppActions_;  // "Файл" items that act on the current application
  QMenu* recentMenu_ = nullptr;
  QAction* undoAction_ = nullptr;
  QAction* redoAction_ = nullptr;
  // The node a mouse press made current: it is open already when the click that follows lands.
  QTreeWidgetItem* pressedNode_ = nullptr;
  QLabel* header_ = nullptr;
  QStackedWidget* pages_ = nullptr;
  QPlainTextEdit* itemLog_ = nullptr;        // the start page's large box: "memo"
  QPlainTextEdit* connectionLog_ = nullptr;  // the box below it: "memo2"
  QLineEdit* appName_ = nullptr;
  QLineEdit* appComment_ = nullptr;
  GridModel* procGrid_ = nullptr;
  QLabel* statusHint_ = nullptr;
  QLabel* statusVersion_ = nullptr;
  TformAbout* about_ = nullptr;
  std::unique_ptr<Dialogs> dialogs_;
  std::unique_ptr<OpcLink> opc_;
  TFormGraphReport* graphReport_ = nullptr;
  ArchiveFilterDialog* archiveFilter_ = nullptr;
  TForm15* warning_ = nullptr;
};

}  // namespace vantrel::ui
