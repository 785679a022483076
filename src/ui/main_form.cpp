#include "ui/main_form.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <system_error>

#include "editing/app_file_names.h"
#include "editing/app_page.h"
#include "editing/recovery.h"
#include "editing/tree_commands.h"
#include "editing/watchdogs.h"
#include "editing/window_texts.h"
#include "engine/cycle.h"
#include "files/app_file.h"
#include "ui/charts/graph_report_form.h"
#include "ui/dialogs/about_form.h"
#include "ui/dialogs/archive_filter_form.h"
#include "ui/dialogs/dialogs.h"
#include "ui/dialogs/priority_dialog.h"
#include "ui/dialogs/term_dialog.h"
#include "ui/dialogs/warning_form.h"
#include "ui/dialogs/xls_form.h"
#include "ui/opc_link.h"
#include "ui/pages/calib_table_tab.h"
#include "ui/pages/ef_page.h"
#include "ui/pages/ident_tab.h"
#include "ui/pages/integration_tab.h"
#include "ui/pages/proc_page.h"
#include "ui/pages/rel_prop_page.h"
#include "ui/pages/sim_page.h"
#include "ui/pages/tun_page.h"
#include "ui/pages/var_set_page.h"
#include "ui/pages/variable_page.h"
#include "ui/recent_files.h"
#include "ui/widgets/dialog_title_width.h"
#include "ui/widgets/grid_model.h"
#include "ui/widgets/picture.h"
#include "ui/widgets/qt_helpers.h"

namespace vantrel::ui {

namespace {

// A small round (processor) or square (application) mark in the colour of an ActMode.
QIcon ModeIcon(const QColor& colour, bool square) {
  QPixmap pixmap(14, 14);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(colour.darker(140));
  painter.setBrush(colour);
  if (square) {
    painter.drawRoundedRect(QRectF(1.5, 1.5, 11, 11), 2, 2);
  } else {
    painter.drawEllipse(QRectF(1.5, 1.5, 11, 11));
  }
  return QIcon(pixmap);
}

// The tree's pictures by their numbers in the node list.
QIcon NodeIcon(int image, const QStyle* style) {
  const QColor active(46, 157, 58), inactive(154, 154, 154), simulate(58, 123, 213);
  switch (image) {
    case 2:
      return ModeIcon(active, true);
    case 3:
      return ModeIcon(inactive, true);
    case 1:
      return ModeIcon(simulate, true);
    case 38:
      return ModeIcon(active, false);
    case 39:
      return ModeIcon(inactive, false);
    case 37:
      return ModeIcon(simulate, false);
    case 26:
      return style->standardIcon(QStyle::SP_FileDialogListView);
    case 9:
      return style->standardIcon(QStyle::SP_FileDialogDetailedView);
    case 6:
      return style->standardIcon(QStyle::SP_FileDialogInfoView);
    default:
      return style->standardIcon(QStyle::SP_MediaPlay);
  }
}

}  // namespace

TMainForm::TMainForm(QWidget* parent) : TMainForm(nullptr, DefaultRecoveryDir(), parent) {}

TMainForm::TMainForm(Prompter& prompter, std::filesystem::path recoveryDir, QWidget* parent)
    : TMainForm(&prompter, std::move(recoveryDir), parent) {}

TMainForm::TMainForm(Prompter* prompter, std::filesystem::path recoveryDir, QWidget* parent)
    : QMainWindow(parent),
      ownPrompter_(prompter ? nullptr : std::make_unique<QtPrompter>(this)),
      prompt_(prompter ? prompter : ownPrompter_.get()),
      recoveryDir_(std::move(recoveryDir)) {
  Create();
}

// The pages hold the window as their host: they go first, while the workspace they may look at
// is still there.
TMainForm::~TMainForm() {
  delete takeCentralWidget();
}

std::filesystem::path TMainForm::DefaultRecoveryDir() {
  const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  if (data.isEmpty()) return {};
  return std::filesystem::path(data.toStdString()) / "recovery";
}

// The window is put together in the order the program has always followed: the timer lock first,
// so that nothing runs while the window is half-built, then the run timer's interval, the start
// page, the status bar, the pages, the model roots, the tree and the navigation state.
void TMainForm::Create() {
  ws_.TimerLock = true;
  run_.runInterval = kSimIntervalMs;
  // Every dialog of the program, also those Qt opens for it, as wide as its title.
  qApp->installEventFilter(new DialogTitleWidth(this));

  setObjectName("TMainForm");
  auto* splitter = new QSplitter(this);
  tree_ = new QTreeWidget(splitter);
  tree_->setObjectName("tree");
  tree_->setHeaderLabel("Структура");
  tree_->setContextMenuPolicy(Qt::CustomContextMenu);
  tree_->setMinimumWidth(240);
  tree_->installEventFilter(this);
  auto* right = new QWidget(splitter);
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  header_ = new QLabel(right);
  header_->setObjectName("header");
  header_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // A long comment is cut at the window's edge rather than widening the window.
  header_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  pages_ = new QStackedWidget(right);
  pages_->setObjectName("pages");
  rightLayout->addWidget(header_);
  rightLayout->addWidget(pages_, 1);
  splitter->addWidget(tree_);
  splitter->addWidget(right);
  splitter->setStretchFactor(1, 1);
  setCentralWidget(splitter);

  CreatePages();
  itemLog_->clear();
  for (const std::string& line : StartMemoLines()) itemLog_->appendPlainText(Q(line));
  connectionLog_->clear();
  BuildStatusBar();
  pages_->setCurrentIndex(0);

  ws_.CurApp = 0;
  ws_.CurProc = 0;
  ws_.CurItem = 0;
  ws_.TimerLock = true;
  ws_.OptAllRequest = true;
  ws_.OptAsked = true;
  ws_.LimitViolation = 0;

  BuildTreeMenu();
  BuildMainMenu();
  RebuildTree();

  nav_.pageState = kPageStart;
  nav_.lastFileName.clear();
  run_.TrendsCreated = false;
  run_.archive.ArchiveReady = false;
  run_.archive.HeaderWritten = false;
  run_.archive.ArchiveFileName.clear();
  ws_.TableMode = false;

  about_ = new TformAbout(this);
  warning_ = new TForm15(this);
  QAction* aboutItem = menuBar()->addAction("О программе");
  connect(aboutItem, &QAction::triggered, this, [this] {
    about_->show();
    about_->raise();
    about_->activateWindow();
  });

  // The page of a node shows as soon as the node becomes current, by the mouse or by the keys;
  // a click on the current node shows its page again.
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
    if (!current) return;
    pressedNode_ = QApplication::mouseButtons() != Qt::NoButton ? current : nullptr;
    OpenSelectedNode();
  });
  connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
    const bool open = item == pressedNode_;
    pressedNode_ = nullptr;
    if (!open) OpenSelectedNode();
  });
  connect(tree_, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    // The menu acts on the node it was opened on: that node is opened first, so that "Удалить"
    // deletes what the user pointed at and the add commands go into that node's processor.
    if (QTreeWidgetItem* item = tree_->itemAt(pos)) {
      if (item != tree_->currentItem()) {
        tree_->setCurrentItem(item);  // opens it
      } else {
        OpenSelectedNode();
      }
      pressedNode_ = nullptr;
    }
    treeMenu_->exec(tree_->viewport()->mapToGlobal(pos));
  });

  UpdateTitle();
  setWindowState(windowState() | Qt::WindowMaximized);
}

// The pages in their fixed order. The start and application pages are the window's own; the
// others are page classes constructed as (PageHost&, QWidget*) and filled by Fill(). The dialogs
// the pages open are created once, here, and reused.
void TMainForm::CreatePages() {
  dialogs_ = std::make_unique<Dialogs>(*this, this);
  AddPage(kPageStart, BuildStartPage());
  AddPage(kPageApp, BuildAppPage(), [this] { FillAppPage(); });
  auto* proc = AddPage<ProcessorPage>(kPageProc);
  AddPage<VariableSetPage>(kPageSet);
  auto* tun = AddPage<RelationMatrixPage>(kPageTun);
  tun->openPriority = [this](const RelGridAction& action) {
    TFormPriority& dialog = action.kind == RelGridAction::Kind::InputPriority
                                ? dialogs_->MVPriority()
                                : dialogs_->Priority();
    dialog.setWindowTitle(QString::fromStdString(action.caption));
    dialog.Open(action.varPos);
  };
  tun->refillProcessorAttributes = [proc] { proc->RefillAllAttributes(); };
  AddPage<EstimatorPage>(kPageEF);
  auto* sim = AddPage<SimulationPage>(kPageSim);
  // The plant link: item lines in the large box of the start page, connection lines in the box
  // below it, the state on the simulation page.
  OpcLog log;
  log.itemLog = [this](const std::string& line) { itemLog_->appendPlainText(Q(line)); };
  log.connectionLog = [this](const std::string& line) { connectionLog_->appendPlainText(Q(line)); };
  log.connectionLogClear = [this] { connectionLog_->clear(); };
  log.stateText = [sim](const std::string& text) { sim->SetOpcState(text); };
  log.showLinkValues = [proc](const TProcessor& p) { proc->Integration().ShowLinkValues(p); };
  opc_ = std::make_unique<OpcLink>(ws_, *prompt_, std::move(log));
  // Calibration by table loads its processor's table behind the same progress window as the
  // table window does.
  sim->CalibTable()->SetTableLoader([this] { return LoadValueTableWithProgress(*this, this); });
  sim->Identification()->SetTableLoader([this] { return LoadValueTableWithProgress(*this, this); });
  SimulationPage::Hooks simHooks;
  simHooks.opcSwitch = [this](bool on) { opc_->Switch(on); };
  simHooks.engine = opc_->Hooks();
  simHooks.opcInitLinks = opc_->InitLinksHook();
  simHooks.opcConnect = opc_->ConnectHook();
  simHooks.messageLogClear = [this] { connectionLog_->clear(); };
  graphReport_ = new TFormGraphReport(*this, this);  // its own window, created once
  archiveFilter_ = new ArchiveFilterDialog(*this, this);
  simHooks.graphReport = [this] { graphReport_->ShowReport(); };  // "Тренды"
  simHooks.graphReportOnline = [this](const ArchiveDateTime& t) { graphReport_->Online(t); };
  simHooks.saveArchive = [this] { archiveFilter_->Open(); };  // "Сохранить архив"
  sim->SetHooks(std::move(simHooks));
  auto* relProp = AddPage<RelationPage>(kPageRelProp);
  // A relation of the matrix opens the relation page on itself; the page keeps the relation by
  // its variables' identities, so showing it again refills the same relation.
  tun->openRelation = [this, relProp](int input, int output) {
    nav_.pageState = kPageRelProp;
    relProp->Open(input, output);
    PageShow();
  };
  AddPage<VariablePage>(kPageVar);
  // Filling the processor page sets "Включить связи по ОРС" from the processor shown.
  for (Page& page : pageList_) {
    if (page.state == kPageProc)
      page.fill = [proc, sim] {
        proc->Fill();
        sim->SyncOpcSwitch();
      };
  }
}

void TMainForm::OpcRefresh() {
  const TProcessor* proc = ws_.CurrentProc();
  opc_->Switch(proc && proc->OPCmode);
}

void TMainForm::OpcLinksChanged() {
  opc_->LinksChanged();
}

void TMainForm::AddPage(int state, QWidget* widget, std::function<void()> fill) {
  pages_->addWidget(widget);
  pageList_.push_back({state, widget, std::move(fill)});
}

QWidget* TMainForm::BuildStartPage() {
  auto* page = new QWidget(pages_);
  page->setObjectName("startPage");
  auto* layout = new QVBoxLayout(page);
  auto* picture = new QLabel(page);
  picture->setPixmap(ProductPicture(128));
  layout->addWidget(picture);
  itemLog_ = new QPlainTextEdit(page);
  itemLog_->setObjectName("memo");
  itemLog_->setReadOnly(true);
  connectionLog_ = new QPlainTextEdit(page);
  connectionLog_->setObjectName("memo2");
  connectionLog_->setReadOnly(true);
  layout->addWidget(itemLog_, 2);
  layout->addWidget(connectionLog_, 1);
  auto* check = new QPushButton("Проверка", page);
  check->setObjectName("check");
  connect(check, &QPushButton::clicked, this, [this] { itemLog_->appendPlainText(Q(kCheckLine)); });
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(check);
  buttons->addStretch();
  layout->addLayout(buttons);
  return page;
}

QWidget* TMainForm::BuildAppPage() {
  auto* page = new QWidget(pages_);
  page->setObjectName("appPage");
  auto* layout = new QVBoxLayout(page);
  auto* form = new QFormLayout;
  appName_ = new QLineEdit(page);
  appName_->setObjectName("appName");
  appComment_ = new QLineEdit(page);
  appComment_->setObjectName("appComment");
  form->addRow("Имя:", appName_);
  form->addRow("Комментарий:", appComment_);
  layout->addLayout(form);
  auto* ok = new QPushButton("OK", page);
  ok->setObjectName("appOk");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ok);
  buttons->addStretch();
  layout->addLayout(buttons);
  auto* grid = new QTableView(page);
  grid->setObjectName("procGrid");
  procGrid_ = SetUpGrid(grid);
  grid->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(grid, 1);

  connect(ok, &QPushButton::clicked, this, [this] {
    ApplyReply(
        EditAppPageOk(ws_, appName_->text().toStdString(), appComment_->text().toStdString()), {});
    if (const TApp* app = ws_.CurrentApp()) SetHeader(AppHeaderText(*app));
  });
  connect(grid, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
    const TApp* app = ws_.CurrentApp();
    if (!app || !app->Procs.Valid(index.row())) return;  // the header row or the empty row
    ws_.CurProc = index.row();
    ShowPage(kPageProc);
  });
  return page;
}

void TMainForm::BuildStatusBar() {
  statusHint_ = new QLabel(Q(kStatusHint), this);
  statusHint_->setObjectName("statusHint");
  statusVersion_ = new QLabel(Q(StatusVersionText()), this);
  statusVersion_->setObjectName("statusVersion");
  statusBar()->addWidget(statusHint_, 1);
  statusBar()->addPermanentWidget(statusVersion_);
  statusBar()->installEventFilter(this);
}

void TMainForm::BuildTreeMenu() {
  treeMenu_ = new QMenu(this);
  treeMenu_->setObjectName("treeMenu");
  auto add = [this](const char* text, std::function<void()> command, bool appItem) {
    QAction* action = treeMenu_->addAction(text);
    connect(action, &QAction::triggered, this, std::move(command));
    if (appItem) appActions_.push_back(action);
  };
  add(
      "Добавить приложение (App)", [this] { NewApp(); }, false);
  add(
      "Сохранить приложение", [this] { SaveApp(); }, true);
  add(
      "Сохранить приложение как...", [this] { SaveAppAs(); }, true);
  add(
      "Загрузить приложение", [this] { LoadApp(); }, false);
  add(
      "Закрыть приложение", [this] { CloseAppCommand(); }, true);
  treeMenu_->addSeparator();
  add(
      "Добавить процессор", [this] { AddCommand(EditAddProc); }, true);
  treeMenu_->addSeparator();
  add(
      "Добавить набор переменных", [this] { AddCommand(EditAddVarSet); }, true);
  add(
      "Добавить конфигурацию", [this] { AddCommand(EditAddTun); }, true);
  add(
      "Добавить косв. измерение", [this] { AddCommand(EditAddEF); }, true);
  treeMenu_->addSeparator();
  add(
      "Удалить", [this] { DeleteCommand(); }, true);
  connect(treeMenu_, &QMenu::aboutToShow, this, &TMainForm::UpdateTreeMenu);
}

void TMainForm::BuildMainMenu() {
  QMenu* file = menuBar()->addMenu("Файл");
  file->setObjectName("fileMenu");
  const auto add = [this](QMenu* menu, const char* text, const QKeySequence& keys,
                          std::function<void()> command) {
    QAction* action = menu->addAction(text);
    action->setShortcut(keys);
    connect(action, &QAction::triggered, this, std::move(command));
    return action;
  };
  add(file, "Новое приложение", QKeySequence(Qt::CTRL | Qt::Key_N), [this] { NewApp(); });
  add(file, "Открыть...", QKeySequence(Qt::CTRL | Qt::Key_O), [this] { LoadApp(); });
  recentMenu_ = file->addMenu("Последние файлы");
  recentMenu_->setObjectName("recentMenu");
  connect(recentMenu_, &QMenu::aboutToShow, this, &TMainForm::FillRecentMenu);
  file->addSeparator();
  fileAppActions_ = {
      add(file, "Сохранить", QKeySequence(Qt::CTRL | Qt::Key_S), [this] { SaveApp(); }),
      add(file, "Сохранить как...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
          [this] { SaveAppAs(); }),
      add(file, "Закрыть", QKeySequence(Qt::CTRL | Qt::Key_W), [this] { CloseAppCommand(); }),
  };
  file->addSeparator();
  add(file, "Выход", QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { close(); });
  connect(file, &QMenu::aboutToShow, this, &TMainForm::UpdateEditMenu);
  FillRecentMenu();

  QMenu* edit = menuBar()->addMenu("Правка");
  edit->setObjectName("editMenu");
  undoAction_ =
      add(edit, "Отменить", QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { UndoCommand(true); });
  redoAction_ = add(edit, "Повторить", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                    [this] { UndoCommand(false); });
  undoAction_->setObjectName("undo");
  redoAction_->setObjectName("redo");
  // The names follow every change noted; whether a run holds the application is looked at again
  // when the menu opens.
  connect(edit, &QMenu::aboutToShow, this, &TMainForm::UpdateEditMenu);
}

void TMainForm::FillRecentMenu() {
  recentMenu_->clear();
  int n = 0;
  for (const std::string& path : RecentFiles()) {
    QAction* action = recentMenu_->addAction(QString("&%1  %2").arg(++n % 10).arg(Q(path)));
    action->setData(Q(path));
    connect(action, &QAction::triggered, this, [this, path] {
      if (ws_.Apps.Full()) return;
      ws_.TimerLock = true;
      OpenAppFile(path);
    });
  }
  recentMenu_->setEnabled(n > 0);
}

void TMainForm::UpdateEditMenu() {
  if (!undoAction_) return;  // the window is still being built
  const TApp* app = ws_.CurrentApp();
  const bool stopped = app && !AppRunning(*app);
  const std::string undo = app ? history_.UndoName(*app) : std::string();
  const std::string redo = app ? history_.RedoName(*app) : std::string();
  undoAction_->setText(undo.empty() ? QString("Отменить") : Q("Отменить: " + undo));
  redoAction_->setText(redo.empty() ? QString("Повторить") : Q("Повторить: " + redo));
  undoAction_->setEnabled(stopped && !undo.empty());
  redoAction_->setEnabled(stopped && !redo.empty());
  for (QAction* action : fileAppActions_) action->setEnabled(app != nullptr);
}

void TMainForm::UndoCommand(bool back) {
  TApp* app = ws_.CurrentApp();
  if (!app) return;
  if (const Status s = back ? history_.Undo(ws_, *app) : history_.Redo(ws_, *app); !s) {
    prompt_->Inform(s.message());
    UpdateEditMenu();
    return;
  }
  // The page shown may stand for something the step took away: its owner is shown instead.
  TProcessor* proc = ws_.CurrentProc();
  if (!proc) {
    ws_.CurProc = ws_.CurItem = ws_.CurVar = 0;
    if (nav_.pageState != kPageStart) nav_.pageState = kPageApp;
  } else {
    const int page = nav_.pageState;
    const bool itemGone =
        (page == kPageSet && !proc->VSs.Valid(ws_.CurItem)) ||
        ((page == kPageTun || page == kPageRelProp) && !proc->Tuns.Valid(ws_.CurItem)) ||
        (page == kPageEF && !proc->EFs.Valid(ws_.CurItem));
    if (!proc->PVs.Valid(ws_.CurVar)) ws_.CurVar = 0;
    if (itemGone || (page == kPageVar && ws_.CurVar == 0 && nav_.editMode != kEditNewVar)) {
      nav_.pageState = kPageProc;
    }
  }
  // The application's processors are new objects: their trends and plant connections are set
  // up again for them.
  run_.TrendsCreated = false;
  RebuildTree();
  PageShow();
  if (const TProcessor* current = ws_.CurrentProc(); current && current->OPCmode) OpcRefresh();
}

void TMainForm::UpdateTreeMenu() {
  const bool visible = TreeMenuAppItemsVisible(ws_);
  for (QAction* action : appActions_) action->setVisible(visible);
}

void TMainForm::ShowPage(int pageState) {
  nav_.pageState = pageState;
  PageShow();
}

void TMainForm::RefreshPage() {
  PageShow();
}

void TMainForm::PageShow() {
  FillShownPage();
  // Fields some pages store as they are edited show their marks at least when the user moves on.
  ShowUnsaved(ws_.CurrentApp());
}

void TMainForm::FillShownPage() {
  for (const Page& page : pageList_) {
    if (page.state != nav_.pageState) continue;
    pages_->setCurrentWidget(page.widget);
    if (page.fill) page.fill();
    break;
  }
  SyncTreeSelection();
}

void TMainForm::FillAppPage() {
  const TApp* app = ws_.CurrentApp();
  appName_->setText(app ? Q(app->name) : QString());
  appComment_->setText(app ? Q(app->comment) : QString());
  appName_->setCursorPosition(0);  // show a long text from its start
  appComment_->setCursorPosition(0);
  SetHeader(app ? AppHeaderText(*app) : std::string());
  // The cells look the application up when they are drawn, so a deleted one is never read.
  procGrid_->SetGrid(AppProcGridRows(app), kAppProcGridColumns, [this](int row, int column) {
    return AppProcGridCell(ws_.CurrentApp(), row, column);
  });
}

void TMainForm::SetHeader(const std::string& text) {
  header_->setText(Q(text));
}

void TMainForm::RebuildTree() {
  // The tree is rebuilt after every change of the applications' structure: connections of
  // processors deleted or closed go with them.
  ForgetClosed();
  FindUnsaved();
  BuildTree();
}

void TMainForm::ForgetClosed() {
  if (opc_) opc_->Prune();
  history_.Keep(ws_);
}

void TMainForm::BuildTree() {
  nodes_ = TreeNodes(ws_, [this](const TApp& app) { return Unsaved(app); });
  {
    const QSignalBlocker block(tree_);
    tree_->clear();
    nodeItems_.clear();
    std::vector<QTreeWidgetItem*> owners;  // the last node built at each depth
    for (size_t i = 0; i < nodes_.size(); ++i) {
      const TreeNode& node = nodes_[i];
      owners.resize(static_cast<size_t>(node.depth));
      auto* item = owners.empty() ? new QTreeWidgetItem(tree_) : new QTreeWidgetItem(owners.back());
      item->setText(0, Q(node.text));
      item->setIcon(0, NodeIcon(node.image, style()));
      item->setData(0, Qt::UserRole, static_cast<int>(i));
      owners.push_back(item);
      nodeItems_.push_back(item);
    }
    tree_->expandAll();
  }
  SyncTreeSelection();
  UpdateTitle();
}

bool TMainForm::TreeSelect() {
  if (nodes_.empty()) return false;
  int index = static_cast<int>(nodes_.size()) - 1;
  // The current node: a mouse press makes a node current before it selects it.
  const QList<QTreeWidgetItem*> selected = tree_->selectedItems();
  if (QTreeWidgetItem* current = tree_->currentItem()) {
    index = current->data(0, Qt::UserRole).toInt();
  } else if (!selected.isEmpty()) {
    index = selected.front()->data(0, Qt::UserRole).toInt();
  }
  const TreeNode& node = nodes_.at(static_cast<size_t>(index));
  nav_.pageState = node.kind;
  ws_.CurApp = node.app;
  ws_.CurProc = node.proc;
  ws_.CurItem = node.item;
  return true;
}

void TMainForm::OpenSelectedNode() {
  if (TreeSelect()) PageShow();
}

// The tree keeps the node of the shown object selected, also after a rebuild, so that the
// commands that take their positions from the selected node act where the user is.
void TMainForm::SyncTreeSelection() {
  const int index = FindTreeNode(nodes_, nav_.pageState, ws_.CurApp, ws_.CurProc, ws_.CurItem);
  const QSignalBlocker block(tree_);
  if (index >= 0) {
    tree_->setCurrentItem(nodeItems_.at(static_cast<size_t>(index)));
  } else {
    tree_->clearSelection();
    tree_->setCurrentItem(nullptr);
  }
}

void TMainForm::UpdateTitle() {
  const TApp* app = ws_.CurrentApp();
  setWindowTitle(Q(WindowTitle(ws_, app && Unsaved(*app))));
  UpdateEditMenu();
}

void TMainForm::FindUnsaved(const TApp* app) {
  if (!app) unsaved_.clear();
  for (const TApp& each : ws_.Apps) {
    if (app && &each != app) continue;
    // Noting the application takes what changed since into its history, and gives the bytes
    // the changed mark compares.
    if (saved_.Changed(each, history_.Note(each))) {
      unsaved_.insert(each.Serial);
    } else {
      unsaved_.erase(each.Serial);
    }
  }
}

void TMainForm::ShowUnsaved(const TApp* app) {
  if (app) {
    FindUnsaved(app);
    for (size_t i = 0; i < nodes_.size(); ++i) {
      if (nodes_[i].kind == kPageApp && ws_.Apps.Find(nodes_[i].app) == app)
        nodeItems_[i]->setText(0, Q(AppNodeText(*app, Unsaved(*app))));
    }
  }
  UpdateTitle();
}

void TMainForm::ReplyShown(const EditReply&) {
  ShowUnsaved(ws_.CurrentApp());
}

void TMainForm::ClearMemos() {
  itemLog_->clear();
  connectionLog_->clear();
}

void TMainForm::NewApp() {
  const EditReply reply = EditAddApp(ws_);
  if (const TApp* app = ws_.CurrentApp()) saved_.Remember(*app);  // nothing to lose yet
  ApplyReply(reply, {});
}

void TMainForm::AddCommand(EditReply (*command)(Workspace&)) {
  TreeSelect();
  ApplyReply(command(ws_), {});
}

void TMainForm::DeleteCommand() {
  const int page = nav_.pageState;
  ApplyReply(EditDeleteAsk(ws_, page), [this, page] { return EditDeleteApply(ws_, page); });
}

void TMainForm::CloseAppCommand() {
  const TApp* app = ws_.CurrentApp();
  ApplyReply(EditCloseAppAsk(ws_, app && saved_.Changed(*app)),
             [this] { return EditCloseAppApply(ws_); });
}

bool TMainForm::WriteApp(TApp& app, const std::string& path) {
  if (Status s = AppFileWrite(app, path); !s) {
    prompt_->Warn(s.message());
    return false;
  }
  saved_.Remember(app);
  AddRecentFile(path);
  return true;
}

void TMainForm::SaveApp() {
  TApp* app = ws_.CurrentApp();
  if (!app) return;
  if (app->GoApp) {
    prompt_->Inform(std::string(kStopAppMessage));
    return;
  }
  if (app->FileName.empty()) {
    SaveAppAs();
    return;
  }
  CheckWatchdogs();
  if (!WriteApp(*app, app->FileName)) return;
  RebuildTree();
}

void TMainForm::SaveAppAs() {
  TApp* app = ws_.CurrentApp();
  if (!app) return;
  if (app->GoApp) {
    prompt_->Inform(std::string(kStopAppMessage));
    return;
  }
  const auto choice = prompt_->ChooseSave(std::string(kAppFileFilter));
  if (!choice) return;
  nav_.lastFileName = choice->path;
  const std::string path = SaveAsFileName(choice->path);
  if (const int open = AppOfFile(ws_, path, ws_.CurApp)) {
    prompt_->Warn(SaveOverOpenMessage(path, ws_.Apps[open]));
    return;
  }
  std::error_code ec;
  const bool exists = std::filesystem::exists(path, ec);
  if (AskBeforeReplacing(exists, choice->confirmedOverwrite, path != choice->path) &&
      !prompt_->Confirm(ReplaceFileQuestion(path))) {
    return;
  }
  if (!WriteApp(*app, path)) return;
  CheckWatchdogs();
  app->FileName = path;
  RebuildTree();
  if (nav_.pageState == kPageApp) SetHeader(AppHeaderText(*app));
}

void TMainForm::CheckWatchdogs() {
  const WatchdogReport report = vantrel::CheckWatchdogs(ws_);
  if (!report.checked) return;
  warning_->SetLines(report.lines);
  if (!report.ok) warning_->Open();
}

void TMainForm::LoadApp() {
  if (ws_.Apps.Full()) return;
  ws_.TimerLock = true;
  const auto path = prompt_->ChooseOpen(std::string(kAppFileFilter));
  if (!path) {
    ws_.TimerLock = false;
    return;
  }
  OpenAppFile(*path);
}

void TMainForm::OpenAppFile(const std::string& path) {
  nav_.lastFileName = path;
  if (!AppFileTypeOk(path)) {
    prompt_->Inform(std::string(kWrongFileTypeMessage));
    ws_.TimerLock = false;
    return;
  }
  // A file already open is shown rather than opened a second time.
  if (const int open = AppOfFile(ws_, path)) {
    AddRecentFile(path);
    ws_.CurApp = open;
    ws_.CurProc = 0;
    ws_.CurItem = 0;
    ShowPage(kPageApp);
    prompt_->Inform(AlreadyOpenMessage(path, ws_.Apps[open]));
    ws_.TimerLock = false;
    return;
  }
  // The same opening as the command line's: read detached, then initialise and reset.
  if (Status s = AppOpen(ws_, path); !s) {
    prompt_->Warn(s.message());
    std::error_code ec;
    if (!std::filesystem::exists(path, ec) && !ec) RemoveRecentFile(path);  // gone for good
    ws_.TimerLock = false;
    return;
  }
  // The opened application is written out once, for the first state of its history and for
  // what the changed mark remembers (a large one takes as long to write out as to read).
  ForgetClosed();
  const TApp& app = *ws_.CurrentApp();
  saved_.Remember(app, history_.Note(app));
  unsaved_.erase(app.Serial);
  for (const TApp& each : ws_.Apps) {
    if (&each != &app) FindUnsaved(&each);
  }
  AddRecentFile(path);
  nav_.pageState = kPageApp;
  BuildTree();
  // The trend charts are set up again for the new current processor once the simulation page
  // draws them; until then there is nothing more to prepare.
  run_.TrendsCreated = false;
  // The application's page only reads it: there is nothing new to note.
  FillShownPage();
  ws_.TimerLock = false;
}

void TMainForm::OfferRecovery() {
  std::vector<RecoveryCopy> copies = RecoveryList(recoveryDir_);
  std::erase_if(copies, [this](const RecoveryCopy& copy) {
    return std::find(ownCopies_.begin(), ownCopies_.end(), copy) != ownCopies_.end();
  });
  if (copies.empty()) return;
  switch (prompt_->Choose(RecoveryQuestion(copies), RecoveryAnswers(), kRecoveryLater)) {
    case kRecoveryOpen:
      ReopenCopies(copies);
      break;
    case kRecoveryDiscard:
      if (prompt_->Confirm(std::string(kRecoveryDiscardQuestion))) RecoveryDiscard(copies);
      break;
    default:
      break;  // kept, and offered again at the next start
  }
}

// The reopened applications are not remembered as saved: they stay marked changed until the
// user saves them, and their copies stay until the window keeps them anew at closing. A copy
// that cannot be opened stays for a later start.
void TMainForm::ReopenCopies(const std::vector<RecoveryCopy>& copies) {
  bool opened = false;
  for (const RecoveryCopy& copy : copies) {
    if (Status s = RecoveryOpen(ws_, copy); !s) {
      prompt_->Warn(s.message());
      continue;
    }
    ownCopies_.push_back(copy);
    opened = true;
  }
  if (opened) {
    nav_.pageState = kPageApp;
    RebuildTree();
    PageShow();
  }
}

// The new copies replace those the window answers for; should a copy fail, the older ones stay
// too, and the next start offers what there is.
void TMainForm::KeepRecoveryCopies() {
  std::vector<const TApp*> apps;
  for (const TApp& app : ws_.Apps)
    if (saved_.Changed(app)) apps.push_back(&app);
  std::vector<RecoveryCopy> kept;
  if (Status s = RecoveryKeep(recoveryDir_, apps, &kept); !s) {
    qWarning("vantrel: recovery copy not kept: %s", s.message().c_str());
    ownCopies_.insert(ownCopies_.end(), kept.begin(), kept.end());
    return;
  }
  RecoveryDiscard(ownCopies_);
  ownCopies_ = std::move(kept);
}

// Closing never asks: the timer is locked so that no step starts while the program ends, and the
// applications with unsaved changes are kept as recovery copies for the next start.
void TMainForm::closeEvent(QCloseEvent* event) {
  ws_.TimerLock = true;
  KeepRecoveryCopies();
  QMainWindow::closeEvent(event);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == statusBar() && event->type() == QEvent::MouseButtonDblClick) {
    SetHeader({});
    ShowPage(kPageStart);
    return true;
  }
  if (watched == tree_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      OpenSelectedNode();
      return true;
    }
    if (key == Qt::Key_Delete) {
      // As the menu's "Удалить", on the node the keys have moved to.
      OpenSelectedNode();
      if (TreeMenuAppItemsVisible(ws_)) DeleteCommand();
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace vantrel::ui
