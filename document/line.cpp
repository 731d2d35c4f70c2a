/*
 * Reads and writes wires between pins (CLine2 and CLine) in the archive, and registers CLine2,
 * CGraphicObject and CLine with the archive class table. Each Serialize writes the shared object
 * record and then both ends; reading goes through read_pin_ref.
 */
#include "document/line.h"

#include "document/plug.h"

namespace tf {

namespace {

CPlug2* read_pin_ref(CArchive& ar) {
    ArchiveObject* object = ar.ReadObject("CPlug2");
    auto* pin = dynamic_cast<CPlug2*>(object);
    // A null reference passes as a missing end; only an object of another class throws.
    if (object && !pin) throw CArchiveException(ArchiveError::bad_class, "wire end is not a pin");
    return pin;
}

}  // namespace

const ArchiveClass& CLine2::archive_class() const {
    static const ArchiveClass& cls = archive_class_named("CLine2");
    return cls;
}

void CLine2::Serialize(CArchive& ar) {
    RecordReadScope scope(ar, reading_);
    if (ar.IsStoring()) {
        serialize_doc_ob(ar);
        ar.WriteObject(from);
        ar.WriteObject(to);
        return;
    }
    const int v = ar.archive_version();
    // Only archives above version 36 hold the shared object record before the ends.
    if (v > 36) serialize_doc_ob(ar);
    // Archives below 94811 that carry no type name are given the type "Line".
    if (v < 94811 && type_name().empty()) set_type("Line");
    from = read_pin_ref(ar);
    to = read_pin_ref(ar);
}

CPlug2* CLine2::other_end(const CPlug2* pin) const {
    if (pin == from) return to;
    if (pin == to) return from;
    return nullptr;
}

const ArchiveClass& CGraphicObject::archive_class() const {
    static const ArchiveClass& cls = archive_class_named("CGraphicObject");
    return cls;
}

const ArchiveClass& CLine::archive_class() const {
    static const ArchiveClass& cls = archive_class_named("CLine");
    return cls;
}

void CLine::Serialize(CArchive& ar) {
    RecordReadScope scope(ar, reading_);
    serialize_doc_ob(ar);
    if (ar.IsStoring()) {
        ar.WriteObject(from);
        ar.WriteObject(to);
        return;
    }
    // Unlike CLine2, CLine reads the object record at every version.
    from = read_pin_ref(ar);
    to = read_pin_ref(ar);
}

namespace {

[[maybe_unused]] const bool line_bound =
    bind_document_classes<CLine2, CGraphicObject, CLine>({"CLine2", "CGraphicObject", "CLine"});

}  // namespace

}  // namespace tf
