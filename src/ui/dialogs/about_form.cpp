/*
 * Builds a non-blocking about box on a white background: a column of centred, word-wrapped text
 * lines under a 96-pixel product picture, the product name and version taken from model/version.h,
 * and one Ok button that closes it.
 */
#include "ui/dialogs/about_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "editing/window_texts.h"
#include "model/version.h"
#include "ui/widgets/picture.h"

namespace vantrel::ui {

namespace {

// The makers' details. The telephone numbers are placeholders until the makers publish theirs.
constexpr char kMaker[] = "Vantrel Engineering";
constexpr char kWebAddress[] = "www.vantrel.example";
constexpr char kDescription[] =
    "Среда проектирования, моделирования и наладки многосвязного управления "
    "технологическими процессами";
constexpr char kPhoneOffice[] = "Офис: +7 (000) 000-00-00";
constexpr char kPhoneSupport[] = "Техническая поддержка: +7 (000) 000-00-01";

// Every line is centred and wraps; only the lines that ask for it are bold.
QLabel* Line(const QString& text, QWidget* parent, bool bold = false) {
  auto* label = new QLabel(text, parent);
  label->setAlignment(Qt::AlignHCenter);
  label->setWordWrap(true);
  if (bold) {
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
  }
  return label;
}

}  // namespace

TformAbout::TformAbout(QWidget* parent) : QDialog(parent) {
  setObjectName("TformAbout");
  setWindowTitle("О программе");
  // Not modal, so show() leaves the main window usable.
  setModal(false);
  setAutoFillBackground(true);
  QPalette pal = palette();
  // The white Window colour is painted only because autofill was switched on just above.
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);

  auto* layout = new QVBoxLayout(this);
  // The dialog takes its layout's size hint and cannot be resized by the user.
  layout->setSizeConstraint(QLayout::SetFixedSize);  // a fixed dialog frame
  auto* picture = new QLabel(this);
  picture->setPixmap(ProductPicture(96));
  picture->setAlignment(Qt::AlignHCenter);
  layout->addWidget(picture);
  layout->addWidget(Line(kMaker, this, true));
  layout->addWidget(Line(kWebAddress, this));
  auto* description = Line(kDescription, this);
  // Word-wrapped labels can be laid out narrow; this minimum width gives the long description, and
  // with it the fixed box, its width.
  description->setMinimumWidth(360);
  layout->addWidget(description);
  layout->addWidget(Line(QString::fromUtf8(kProductName.data(), kProductName.size()), this, true));
  layout->addWidget(Line(QString("Версия ") + kVersionText, this));
  layout->addSpacing(8);
  layout->addWidget(Line("Контактные данные: ", this, true));
  layout->addWidget(Line(kPhoneOffice, this));
  layout->addWidget(Line(kPhoneSupport, this));

  auto* ok = new QPushButton("Ok", this);
  ok->setDefault(true);
  // close hides the box without deleting it, so the same dialog can be shown again.
  connect(ok, &QPushButton::clicked, this, &QDialog::close);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addStretch();
  layout->addLayout(buttons);
}

}  // namespace vantrel::ui
