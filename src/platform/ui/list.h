#pragma once
// Lists: rows made by a row factory (from a package's component item) and filled by a renderer
// (index, row), stacked vertically in a scroll pane. A virtual list keeps only the rows that the
// view shows (plus one) and reuses them as it scrolls, so a list of any length costs its visible
// rows; the renderer runs when a row takes a new index. Clicking a row dispatches "onClickItem" on
// the list with the row's index. Main thread only.
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/component.h"

namespace keelson::ui {

inline constexpr const char* kClickItem = "onClickItem";

class List : public Component {
 public:
  using RowFactory = std::function<std::shared_ptr<Object>()>;
  using RowRenderer = std::function<void(int index, Object& row)>;

  List();
  void SetRowFactory(RowFactory factory) { factory_ = std::move(factory); }
  void SetRenderer(RowRenderer renderer) { renderer_ = std::move(renderer); }
  bool IsVirtual() const { return virtual_; }
  void SetVirtual(bool on);
  float LineGap() const { return gap_; }
  void SetLineGap(float gap) { gap_ = gap; }
  int NumItems() const { return numItems_; }
  void SetNumItems(int count);
  // Places the rows the view needs; the layout step calls it every frame, cheaply when nothing moved.
  void Refresh();
  void LayoutStep(float dt) override;
  void ScrollToIndex(int index);
  // The row showing `index`, or null when it is not built.
  Object* RowFor(int index) const;
  float RowHeight() const { return rowHeight_; }

 private:
  struct Row {
    std::shared_ptr<Object> object;
    int index = -1;
  };
  Row& NewRow();
  void Render(Row& row, int index);

  RowFactory factory_;
  RowRenderer renderer_;
  std::vector<Row> rows_;
  int numItems_ = 0;
  float gap_ = 0;
  float rowHeight_ = 0;
  bool virtual_ = false;
  int shownFirst_ = -1;
  float shownHeight_ = -1;
};

}  // namespace keelson::ui
