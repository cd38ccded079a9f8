// The undo hold: the records of the open hold, the undo and redo stacks, replay and discarding.
#include "host/Hold.h"

#include <algorithm>
#include <cstddef>

Hold theHold;

// ---------------------------------------------------------------------------------------------------
// RestoreObj defaults

RestoreObj::~RestoreObj() = default;
int RestoreObj::RecordSize() { return 1; }
void RestoreObj::HoldClosed() {}
WStr RestoreObj::Describe() { return WStr(L"---"); }
intptr_t RestoreObj::ExtensionCall(int, intptr_t, intptr_t, intptr_t) { return -1; }

// ---------------------------------------------------------------------------------------------------
// Hold

// While records are replayed or deleted nothing is recorded: their work is not an edit.
class Hold::ReplayGuard {
 public:
  explicit ReplayGuard(Hold& hold) : m_hold(hold) { ++m_hold.m_replaying; }
  ReplayGuard(const ReplayGuard&) = delete;
  ReplayGuard& operator=(const ReplayGuard&) = delete;
  ~ReplayGuard() { --m_hold.m_replaying; }

 private:
  Hold& m_hold;
};

Hold::~Hold() {
  Flush();
  ReplayGuard replay(*this);
  std::vector<RestoreObj*> open;
  open.swap(m_open);
  m_closedCount = 0;
  DeleteRecords(open);
}

void Hold::Put(RestoreObj* record) {
  if (!record) return;
  if (Holding()) {
    m_open.push_back(record);
    return;
  }
  record->HoldClosed();
  ReplayGuard replay(*this);
  delete record;
}

void Hold::Suspend() { ++m_suspendDepth; }

void Hold::Resume() {
  if (m_suspendDepth > 0) --m_suspendDepth;
}

void Hold::Begin() {
  if (m_beginDepth > 0) {
    // An inner hold starts: what it records from here on is its own to cancel. The records before it
    // are closed now, so an object they hold records afresh inside the inner hold.
    m_marks.push_back(m_open.size());
    CloseOpenRecords();
  }
  ++m_beginDepth;
}

void Hold::CloseOpenRecords() {
  ReplayGuard replay(*this);
  while (m_closedCount < m_open.size()) m_open[m_closedCount++]->HoldClosed();
}

void Hold::Accept(const wchar_t* name) {
  if (m_beginDepth == 0) return;
  if (--m_beginDepth > 0) {
    // An inner accept: its records stay in the enclosing hold.
    m_marks.pop_back();
    return;
  }
  // Taken out first: a record closing cannot reach the list it is part of.
  std::vector<RestoreObj*> records;
  records.swap(m_open);
  const size_t closed = m_closedCount;
  m_closedCount = 0;
  try {
    ReplayGuard replay(*this);
    for (size_t i = closed; i < records.size(); ++i) records[i]->HoldClosed();
  } catch (...) {
    // Records report errors through the only exception the host lets pass; none may leak.
    DeleteRecords(records);
    throw;
  }
  if (records.empty()) return;
  DiscardRedo();
  Entry entry;
  entry.name = WStr(name);
  entry.records.swap(records);
  m_undo.push_back(std::move(entry));
}

void Hold::Cancel() {
  if (m_beginDepth == 0) return;
  size_t from = 0;
  if (--m_beginDepth > 0) {
    // An inner cancel takes back what was recorded since its own Begin; the enclosing hold goes on.
    from = m_marks.back();
    m_marks.pop_back();
  }
  std::vector<RestoreObj*> records(m_open.begin() + static_cast<std::ptrdiff_t>(from), m_open.end());
  m_open.resize(from);
  const size_t closed = m_closedCount > from ? m_closedCount - from : 0;
  m_closedCount = std::min(m_closedCount, from);
  try {
    ReplayGuard replay(*this);
    for (auto it = records.rbegin(); it != records.rend(); ++it) (*it)->RollBack(0);
    for (size_t i = closed; i < records.size(); ++i) records[i]->HoldClosed();
  } catch (...) {
    DeleteRecords(records);
    throw;
  }
  DeleteRecords(records);
}

bool Hold::Restore() {
  if (m_beginDepth > 0 || m_undo.empty()) return false;
  // Moved first, so an exception from a record leaves the entry owned by a stack.
  m_redo.push_back(std::move(m_undo.back()));
  m_undo.pop_back();
  const std::vector<RestoreObj*> records = m_redo.back().records;
  ReplayGuard replay(*this);
  for (auto it = records.rbegin(); it != records.rend(); ++it) (*it)->RollBack(1);
  return true;
}

bool Hold::Redo() {
  if (m_beginDepth > 0 || m_redo.empty()) return false;
  m_undo.push_back(std::move(m_redo.back()));
  m_redo.pop_back();
  const std::vector<RestoreObj*> records = m_undo.back().records;
  ReplayGuard replay(*this);
  for (RestoreObj* record : records) record->RollForward();
  return true;
}

void Hold::Flush() {
  // Newest first: the redo stack holds the newest entries, its bottom the newest of all.
  DiscardRedo();
  while (!m_undo.empty()) {
    Entry entry = std::move(m_undo.back());
    m_undo.pop_back();
    DeleteRecords(entry.records);
  }
}

const RestoreObj* Hold::OpenRecord(int i) const {
  return i >= 0 && i < OpenRecordCount() ? m_open[static_cast<size_t>(i)] : nullptr;
}

WStr Hold::UndoName(int i) const {
  return i >= 0 && i < UndoDepth() ? m_undo[static_cast<size_t>(i)].name : WStr();
}

void Hold::DeleteRecords(std::vector<RestoreObj*>& records) {
  ReplayGuard replay(*this);
  while (!records.empty()) {
    RestoreObj* record = records.back();
    records.pop_back();
    delete record;
  }
}

void Hold::DiscardRedo() {
  std::vector<Entry> redo;
  redo.swap(m_redo);
  for (Entry& entry : redo) DeleteRecords(entry.records);
}
