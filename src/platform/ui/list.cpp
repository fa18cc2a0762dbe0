#include "platform/ui/list.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/scroll_pane.h"

namespace keelson::ui {

List::List() {
  EnableScrolling();
  SetClip(true);
}

void List::LayoutStep(float dt) {
  Component::LayoutStep(dt);
  Refresh();
}

void List::SetVirtual(bool on) {
  virtual_ = on;
  SetNumItems(numItems_);
}

List::Row& List::NewRow() {
  Row row;
  if (factory_) row.object = factory_();
  if (!row.object) row.object = std::make_shared<Component>();  // the row's package is gone
  // The first row built fixes the height for the whole list; the minimum of 1 keeps an empty row
  // from giving a zero step.
  if (rowHeight_ <= 0) rowHeight_ = std::max(1.0f, row.object->Height());
  Row& added = rows_.emplace_back(std::move(row));
  Object* object = added.object.get();
  // A row a script kept may outlive its list.
  std::weak_ptr<Object> weakList = weak_from_this();
  // The raw `object` is only compared, never kept alive: a shared pointer in its own listener
  // would be a cycle that never frees the row.
  object->On(kClick, [weakList, object](const std::shared_ptr<EventContext>&) {
    auto list = std::static_pointer_cast<List>(weakList.lock());
    if (!list) return;
    for (const Row& r : list->rows_)
      if (r.object.get() == object && r.index >= 0)
        list->DispatchEvent(kClickItem, EventData(static_cast<double>(r.index)));
  });
  AddChild(added.object);
  return added;
}

void List::Render(Row& row, int index) {
  row.index = index;
  row.object->SetPosition(0, index * (rowHeight_ + gap_));
  row.object->SetVisible(true);
  if (renderer_) renderer_(index, *row.object);
}

void List::SetNumItems(int count) {
  numItems_ = std::max(0, count);
  // Makes the next Refresh run in full even at the same scroll position, so setting the same count
  // again renders the rows anew.
  shownFirst_ = -1;
  if (!virtual_) {
    while (static_cast<int>(rows_.size()) < numItems_) NewRow();
    while (static_cast<int>(rows_.size()) > numItems_) {
      RemoveChild(*rows_.back().object);
      rows_.pop_back();
    }
    for (int i = 0; i < numItems_; ++i) Render(rows_[i], i);
  } else {
    for (Row& r : rows_) r.index = -1;
  }
  if (rows_.empty() && numItems_ > 0) NewRow().object->SetVisible(false);  // measures the row height
  // The gap follows every row but the last: 3 rows of 20 with a gap of 5 give 3 * 25 - 5 = 70.
  GetScrollPane()->SetContentSize(Width(), numItems_ * (rowHeight_ + gap_) - (numItems_ > 0 ? gap_ : 0));
  Refresh();
}

void List::Refresh() {
  if (!virtual_) return;
  const float pos = GetScrollPane()->PosY();
  const float step = rowHeight_ + gap_;
  if (step <= 0) return;
  const int first = std::clamp(static_cast<int>(std::floor(pos / step)), 0, std::max(0, numItems_ - 1));
  if (first == shownFirst_ && Height() == shownHeight_) return;
  // One row more than fits, for a view that starts inside a row: at position 60, step 25 and
  // height 100, first is 2 and up to 5 rows cover 50 to 175.
  const int visible = std::min(numItems_ - first, static_cast<int>(std::ceil(Height() / step)) + 1);
  shownFirst_ = first;
  shownHeight_ = Height();
  while (static_cast<int>(rows_.size()) < visible) NewRow().index = -1;
  // Rows already showing an index in the new window keep it; the others take the indexes left.
  std::vector<bool> shown(std::max(visible, 0), false);
  // Points into rows_, so it is filled only after the pool has grown. With at least `visible` rows
  // and each index kept once, there are enough free rows for the indexes left.
  std::vector<Row*> free;
  for (Row& r : rows_) {
    if (r.index >= first && r.index < first + visible && !shown[r.index - first]) {
      shown[r.index - first] = true;
    } else {
      free.push_back(&r);
    }
  }
  size_t next = 0;
  for (int i = 0; i < visible; ++i)
    if (!shown[i]) Render(*free[next++], first + i);
  for (; next < free.size(); ++next) {
    free[next]->index = -1;
    free[next]->object->SetVisible(false);
  }
}

void List::ScrollToIndex(int index) {
  GetScrollPane()->SetPos(0, std::clamp(index, 0, std::max(0, numItems_ - 1)) * (rowHeight_ + gap_));
  Refresh();
}

Object* List::RowFor(int index) const {
  for (const Row& r : rows_)
    if (r.index == index) return r.object.get();
  return nullptr;
}

}  // namespace keelson::ui
