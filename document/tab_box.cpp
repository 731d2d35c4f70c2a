/*
 * Keeps the assignment of its container's sibling objects to named pages, as raw pointers with
 * page numbers. In the archive each member becomes its position in the parent's child list.
 * Reading fills stored_members_, and open turns those positions back into pointers once the
 * container holds all its children. set_page_names rebuilds pages_ from the list text. clamp_pages
 * then keeps every member page and the selected page inside the new range.
 */
#include "document/tab_box.h"

#include <algorithm>

#include "base/enum_list.h"
#include "base/pin_types.h"
#include "document/container.h"

namespace tf {

const ArchiveClass& CTabBox::archive_class() const {
    // Looked up once, on the first call, and then kept.
    static const ArchiveClass& cls = archive_class_named("CTabBox");
    return cls;
}

void CTabBox::Serialize(CArchive& ar) {
    RecordReadScope scope(ar, reading_);
    serialize_doc_ob(ar);
    if (ar.IsStoring()) {
        ar.WriteText(page_names_);
        ar.WriteInt(page);
        rect.write(ar);
        // Members by their place in the container, which writes its list in order.
        std::vector<std::pair<int, int>> at;
        // Members whose object is no longer in the parent, or every member when there is no
        // parent, are left out. The count written is the number found, not members_.size().
        if (const CContainer* c = parent())
            for (const Member& m : members_) {
                const auto it = std::find_if(c->children.begin(), c->children.end(),
                                             [&](const auto& child) { return child.get() == m.object; });
                if (it != c->children.end()) at.emplace_back(static_cast<int>(it - c->children.begin()), m.page);
            }
        ar.WriteInt(static_cast<std::int32_t>(at.size()));
        for (const auto& [index, p] : at) {
            ar.WriteInt(index);
            ar.WriteInt(p);
        }
        return;
    }
    set_page_names(ar.ReadText());
    page = ar.ReadInt();
    rect.read(ar);
    const std::int32_t n = ar.ReadInt();
    // A negative count is refused.
    if (n < 0) throw CArchiveException(ArchiveError::generic, "CTabBox member count");
    stored_members_.clear();
    // Each pair is read before the next is kept: a count that lies ends at
    // the archive's end, with no more memory than the data itself.
    for (std::int32_t i = 0; i < n; ++i) {
        const int index = ar.ReadInt();
        const int p = ar.ReadInt();
        stored_members_.emplace_back(index, p);
    }
    clamp_pages();
}

void CTabBox::open(bool loaded) {
    CDocOb::open(loaded);
    const CContainer* c = parent();
    // A box without a parent, or with nothing stored, keeps its current members.
    if (!c || stored_members_.empty()) return;
    for (const auto& [index, p] : stored_members_)
        if (index >= 0 && static_cast<std::size_t>(index) < c->children.size()) {
            CDocOb* object = c->children[static_cast<std::size_t>(index)].get();
            if (object != this) assign(*object, p);
        }
    // Cleared so that another open pass does not assign the members again.
    stored_members_.clear();
}

std::vector<FeatureInfo> CTabBox::features() const {
    return {{"Page Names", false, PT_TEXT, "", 0}, {"Page", false, PT_ENUM, "range -1,127", 0}};
}

void CTabBox::set_page_names(std::string names) {
    page_names_ = std::move(names);
    pages_.clear();
    it_enum_list it(page_names_);
    for (it.First(); !it.IsDone(); it.Next()) pages_.push_back(it.Current().label);
    // An empty list still gives one page, so last is at least 0 and each std::clamp below has lo
    // <= hi.
    if (pages_.empty()) pages_.emplace_back();
    clamp_pages();
}

void CTabBox::clamp_pages() {
    const int last = static_cast<int>(pages_.size()) - 1;
    for (Member& m : members_) m.page = std::clamp(m.page, 0, last);
    for (auto& stored : stored_members_) stored.second = std::clamp(stored.second, 0, last);
    // -1 stays allowed here, meaning every page is shown.
    page = std::clamp(page, -1, last);
}

void CTabBox::assign(CDocOb& object, int p) {
    if (&object == this) return;
    p = std::clamp(p, 0, static_cast<int>(pages_.size()) - 1);
    // An object already held only changes page, so the list never holds it twice.
    for (Member& m : members_)
        if (m.object == &object) {
            m.page = p;
            return;
        }
    members_.push_back({&object, p});
}

void CTabBox::remove(const CDocOb& object) {
    std::erase_if(members_, [&](const Member& m) { return m.object == &object; });
}

bool CTabBox::holds(const CDocOb& object) const {
    return std::any_of(members_.begin(), members_.end(), [&](const Member& m) { return m.object == &object; });
}

std::vector<CDocOb*> CTabBox::shown_objects() const {
    std::vector<CDocOb*> out;
    const CContainer* c = parent();
    for (const Member& m : members_) {
        if (page >= 0 && m.page != page) continue;
        // Only objects still in the container: a member removed since is gone.
        const bool present = c && std::any_of(c->children.begin(), c->children.end(),
                                              [&](const auto& child) { return child.get() == m.object; });
        if (present) out.push_back(m.object);
    }
    return out;
}

namespace {

// Registers the class under its archive name during static initialisation.
[[maybe_unused]] const bool tab_box_bound = bind_document_classes<CTabBox>({"CTabBox"});

}  // namespace

}  // namespace tf
