// Enumerators over a copy of a list taken when they are made (IEnumConnectionPoints,
// IEnumConnections): each item handed out carries a reference of its own.
#pragma once

#include <windows.h>

#include <ocidl.h>

#include <atomic>
#include <new>
#include <vector>

#include "com/com_ptr.h"

namespace zuv::com {

// Traits: static const IID& Iid(); static Item Copy(const Item&) (adds a reference);
// static void Free(Item&) (drops it).
template <typename Interface, typename Item, typename Traits>
class SnapshotEnumerator final : public Interface {
 public:
  // A new enumerator with one reference for the caller, or nullptr when out of memory.
  static Interface* Create(const std::vector<Item>& items, ULONG position = 0) {
    return new (std::nothrow) SnapshotEnumerator(items, position);
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, Traits::Iid())) {
      *object = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local because no member may be read after delete this. The decrement
    // is atomic, so of several releasing threads just one sees 0 and deletes.
    const ULONG remaining = --references_;
    if (remaining == 0) delete this;
    return remaining;
  }

  HRESULT STDMETHODCALLTYPE Next(ULONG count, Item* items, ULONG* fetched) override {
    // fetched may be null for a single item, where S_OK or S_FALSE already tells whether it came.
    if (!items || (count > 1 && !fetched)) return E_POINTER;
    ULONG n = 0;
    // With 3 items and position_ at 2, Next(2) copies one item, leaves position_ at 3, reports 1
    // and answers S_FALSE.
    for (; n < count && position_ < items_.size(); ++n, ++position_) items[n] = Traits::Copy(items_[position_]);
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    // position_ moves no further than the size, so from a start within the list this cannot wrap.
    // Comparing count with what is left also avoids overflow in the sum: with 5 items at position
    // 3, Skip(4) stops at 5 and answers S_FALSE.
    const ULONG left = static_cast<ULONG>(items_.size()) - position_;
    position_ += count < left ? count : left;
    return count <= left ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    position_ = 0;
    return S_OK;
  }
  // The clone starts at the current position and takes its own reference to each item, so either
  // enumerator can be released first.
  HRESULT STDMETHODCALLTYPE Clone(Interface** clone) override {
    if (!clone) return E_POINTER;
    *clone = Create(items_, position_);
    return *clone ? S_OK : E_OUTOFMEMORY;
  }

 private:
  SnapshotEnumerator(const std::vector<Item>& items, ULONG position) : position_(position) {
    // Room is made before the first reference is taken, so no push_back has to reallocate.
    items_.reserve(items.size());
    for (const Item& item : items) items_.push_back(Traits::Copy(item));
  }
  // Private, so that an enumerator ends through Release. It drops the snapshot's references; items
  // handed out by Next keep theirs.
  ~SnapshotEnumerator() {
    for (Item& item : items_) Traits::Free(item);
  }

  std::atomic<ULONG> references_{1};
  std::vector<Item> items_;
  ULONG position_;
};

struct ConnectionPointTraits {
  static const IID& Iid() { return IID_IEnumConnectionPoints; }
  static IConnectionPoint* Copy(IConnectionPoint* point) {
    point->AddRef();
    return point;
  }
  static void Free(IConnectionPoint*& point) { point->Release(); }
};

struct ConnectionTraits {
  static const IID& Iid() { return IID_IEnumConnections; }
  static CONNECTDATA Copy(const CONNECTDATA& connection) {
    // pUnk must not be null. The cookie travels with the copied struct.
    connection.pUnk->AddRef();
    return connection;
  }
  static void Free(CONNECTDATA& connection) { connection.pUnk->Release(); }
};

using ConnectionPointEnumerator = SnapshotEnumerator<IEnumConnectionPoints, IConnectionPoint*, ConnectionPointTraits>;
using ConnectionEnumerator = SnapshotEnumerator<IEnumConnections, CONNECTDATA, ConnectionTraits>;

}  // namespace zuv::com
