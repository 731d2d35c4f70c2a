#pragma once
// CTabBox: tabbed pages on a panel. It holds which of its container's
// objects show on which page, the "Page Names" (a list text) and the
// selected "Page". Its record: the CDocOb record, text page names, int page,
// 16-byte rectangle, int n, then n pairs of ints: the member's position in
// the container's list and its page.

#include <string>
#include <utility>
#include <vector>

#include "document/doc_ob.h"

namespace tf {

class CTabBox : public CDocOb {
public:
    static constexpr const char* DEFAULT_PAGE_NAMES = "Page 1,Page 2";

    const ArchiveClass& archive_class() const override;
    void Serialize(CArchive& ar) override;
    void open(bool loaded) override;
    std::vector<FeatureInfo> features() const override;

    DocRect rect{0, 0, 200, 150};
    int page = 0;  // the page shown; -1 shows every page's objects

    const std::string& page_names() const { return page_names_; }
    // Takes new names: the pages are listed again (an empty list is one page
    // with an empty name), and members and the selected page on pages that
    // no longer exist move to the last page.
    void set_page_names(std::string names);
    const std::vector<std::string>& pages() const { return pages_; }

    struct Member {
        CDocOb* object;
        int page;
    };
    const std::vector<Member>& members() const { return members_; }
    // Puts `object` (a child of the same container) on `page`, clamped.
    void assign(CDocOb& object, int page);
    void remove(const CDocOb& object);
    bool holds(const CDocOb& object) const;
    // The objects on the selected page (all of them for page -1).
    std::vector<CDocOb*> shown_objects() const;

private:
    void clamp_pages();

    std::string page_names_ = DEFAULT_PAGE_NAMES;
    std::vector<std::string> pages_{"Page 1", "Page 2"};
    std::vector<Member> members_;
    // Read from the archive, resolved in the open pass once the container
    // holds all its children: (position in the container's list, page).
    std::vector<std::pair<int, int>> stored_members_;
};

}  // namespace tf
