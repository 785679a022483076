// A trend chart's view: white, zoomed by a rectangle drawn with the left button, panned with the
// arrow keys, and a pop-up menu that shows the whole line again or saves the chart as a PNG or SVG
// picture. While the user looks at a part of the line, the charts' flush leaves the ranges alone.
#pragma once

#include <QChartView>
#include <string>

namespace vantrel::ui {

class Prompter;

class TrendChartView : public QChartView {
  Q_OBJECT
 public:
  TrendChartView(QChart* chart, Prompter& prompt, QWidget* parent = nullptr);

  // The user zoomed or panned: the ranges are theirs until "Показать всё".
  bool UserView() const { return userView_; }
  void ShowAll();
  // The pop-up menu's two commands: ask for a file name, then write the picture.
  void SavePng();
  void SaveSvg();
  // Writes the chart as it is drawn now; false when the file could not be written.
  bool WritePng(const std::string& path);
  bool WriteSvg(const std::string& path);

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  Prompter& prompt_;
  bool userView_ = false;
};

}  // namespace vantrel::ui
