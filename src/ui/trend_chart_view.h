// A trend chart's view: white, a black rubber band for zooming, and a pop-up menu that saves the
// chart as a PNG or SVG picture.
#pragma once

#include <QChartView>
#include <string>

namespace vantrel::ui {

class Prompter;

class TrendChartView : public QChartView {
  Q_OBJECT
 public:
  TrendChartView(QChart* chart, Prompter& prompt, QWidget* parent = nullptr);

  // The pop-up menu's two commands: ask for a file name, then write the picture.
  void SavePng();
  void SaveSvg();
  // Writes the chart as it is drawn now; false when the file could not be written.
  bool WritePng(const std::string& path);
  bool WriteSvg(const std::string& path);

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  Prompter& prompt_;
};

}  // namespace vantrel::ui
