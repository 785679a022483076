/*
 * Provides a non-modal warning window that shows lines of text in a read-only, fixed-size memo
 * beside the platform's warning icon. SetLines replaces the whole memo, and Open shows the window
 * and brings it to the front, so callers fill it before opening it. "OK" only hides the window, so
 * the same instance can be reopened with new lines.
 */
#include "ui/dialogs/warning_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace vantrel::ui {

TForm15::TForm15(QWidget* parent) : QDialog(parent), memo_(new QPlainTextEdit(this)) {
  setObjectName("TForm15");
  setWindowTitle("Предупреждение");
  setModal(false);
  memo_->setObjectName("Memo1");
  memo_->setReadOnly(true);
  memo_->setFixedSize(420, 260);
  auto* picture = new QLabel(this);
  picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));
  picture->setAlignment(Qt::AlignTop);
  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("BitBtn1");
  connect(ok, &QPushButton::clicked, this, &QDialog::hide);

  auto* body = new QHBoxLayout;
  body->addWidget(picture);
  body->addWidget(memo_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(body);
  layout->addWidget(ok, 0, Qt::AlignHCenter);
  layout->setSizeConstraint(QLayout::SetFixedSize);  // a fixed dialog frame
}

void TForm15::SetLines(const std::vector<std::string>& lines) {
  // Cleared first, so lines from an earlier check never mix with the new ones.
  memo_->clear();
  for (const std::string& line : lines) memo_->appendPlainText(QString::fromStdString(line));
}

void TForm15::Open() {
  show();
  raise();
  activateWindow();
}

}  // namespace vantrel::ui
