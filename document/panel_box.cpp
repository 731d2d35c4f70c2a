/*
 * Reads and writes the two panel box archive records: the document-object part, then title and
 * rect. Both classes are bound to their archive class names when a namespace-scope constant is
 * initialised.
 */
#include "document/panel_box.h"

namespace tf {

const ArchiveClass& CPanelBox2::archive_class() const {
    static const ArchiveClass& cls = archive_class_named("CPanelBox2");
    return cls;
}

void CPanelBox2::Serialize(CArchive& ar) {
    RecordReadScope scope(ar, reading_);
    if (ar.IsStoring()) {
        serialize_doc_ob(ar);
        ar.WriteText(title);
        rect.write(ar);
        return;
    }
    // Boxes from the oldest archives store no type: they were all panel groups.
    if (ar.archive_version() <= 40) set_type("Panel Group");
    else serialize_doc_ob(ar);
    title = ar.ReadText();
    rect.read(ar);
}

const ArchiveClass& CPanelBox::archive_class() const {
    static const ArchiveClass& cls = archive_class_named("CPanelBox");
    return cls;
}

void CPanelBox::Serialize(CArchive& ar) {
    RecordReadScope scope(ar, reading_);
    // Unlike CPanelBox2, the document-object part comes first for every archive version, reading
    // or writing.
    serialize_doc_ob(ar);
    if (ar.IsStoring()) {
        ar.WriteText(title);
        rect.write(ar);
        return;
    }
    title = ar.ReadText();
    rect.read(ar);
}

namespace {

[[maybe_unused]] const bool panel_box_bound = bind_document_classes<CPanelBox2, CPanelBox>({"CPanelBox2", "CPanelBox"});

}  // namespace

}  // namespace tf
