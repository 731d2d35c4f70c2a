/*
 * Reads and writes the patch archive: a version int, header fields each gated by that version,
 * then the root container. load reads into a staged document and moves its fields into this one
 * only after the whole read succeeds, so a failed read leaves this document cleared.
 * read_header_and_root hands the embedded files and the root over from the archive. It then runs
 * the parent pass, attaches wires for old archives and opens the tree. write always writes the
 * current version, with every field and no version gates.
 */
#include "document/tessaform_doc.h"

#include <cstdio>
#include <new>

#include "base/message_box.h"
#include "document/container.h"
#include "document/line.h"
#include "document/plug.h"

namespace tf {

namespace {

// Thrown (and caught in load) when the archive is newer than this reader.
struct TooNewArchive {
    std::string message;
};

// Archives before wires were stored with their pins: each wire is attached
// to the pins it joins.
void attach_unlisted_wires(CContainer& container) {
    for (const auto& child : container.children) {
        if (auto* wire = dynamic_cast<CLine2*>(child.get())) {
            for (CPlug2* end : {wire->from, wire->to}) {
                if (!end) continue;
                bool listed = false;
                // Avoids adding a second entry for a wire the pin already lists.
                for (const CLine2* w : end->connections) listed = listed || w == wire;
                if (!listed) end->connections.push_back(wire);
            }
        } else if (auto* inner = dynamic_cast<CContainer*>(child.get())) {
            // Recurses, so wires inside nested containers are attached too.
            attach_unlisted_wires(*inner);
        }
    }
}

}  // namespace

CTessaformDocVST::CTessaformDocVST() = default;

CTessaformDocVST::~CTessaformDocVST() { clear(); }

void CTessaformDocVST::clear() {
    // The root goes first, while the leftovers its raw pointers may still name are alive.
    root_.reset();
    skins_.clear();
    embedded_files.clear();
    leftovers_.clear();
}

void CTessaformDocVST::set_root(std::unique_ptr<CContainer> root) {
    root_ = std::move(root);
    if (root_) root_->document = this;
}

CContainer* CTessaformDocVST::main_container() const {
    if (!root_) return nullptr;
    for (const auto& child : root_->children)
        if (auto* container = dynamic_cast<CContainer*>(child.get())) return container;
    return nullptr;
}

CTessaformDocVST::LoadResult CTessaformDocVST::load(std::span<const std::uint8_t> data) {
    clear();
    version = CURRENT_ARCHIVE_VERSION;
    // A fresh document to read into; on any exception it is dropped, and this one stays as clear()
    // left it.
    CTessaformDocVST staged;
    try {
        CArchive ar(data);
        staged.read_header_and_root(ar);
        // Objects the archive made but nothing adopted are kept past the archive's life.
        staged.leftovers_ = ar.release_unadopted();
    } catch (const TooNewArchive& too_new) {
        show_message(too_new.message, MessageIcon::information);
        return {false, too_new.message};
    } catch (const std::exception& e) {
        return {false, e.what()};
    } catch (...) {
        return {false, "unexpected error while reading the patch"};
    }
    plugin_id = std::move(staged.plugin_id);
    header_flag = staged.header_flag;
    header_text = std::move(staged.header_text);
    can_mono = staged.can_mono;
    header_block = staged.header_block;
    plugin_flags = staged.plugin_flags;
    program_count = staged.program_count;
    vendor_name = std::move(staged.vendor_name);
    // Always empty after a load; the archive's value goes to stored_product_name.
    product_name.clear();
    skin_flag = staged.skin_flag;
    field5 = std::move(staged.field5);
    field6 = staged.field6;
    field8 = staged.field8;
    field10 = std::move(staged.field10);
    field17 = std::move(staged.field17);
    stored_product_name = std::move(staged.stored_product_name);
    field21 = staged.field21;
    embedded_files = std::move(staged.embedded_files);
    skins_.take_skins(staged.skins_);
    leftovers_ = std::move(staged.leftovers_);
    // set_root also points the root back at this document, which ui_system_command uses to find
    // the instance's files.
    set_root(std::move(staged.root_));
    // The document records the current version, not the one read; the read version lives only in
    // the archive.
    version = CURRENT_ARCHIVE_VERSION;
    return {true, {}};
}

void CTessaformDocVST::read_header_and_root(CArchive& ar) {
    const std::int32_t v = ar.ReadInt();
    if (v > CURRENT_ARCHIVE_VERSION) {
        // The version prints divided by 100: 953 shows as "V9.53".
        char text[200];
        std::snprintf(text, sizeof text,
                      "Load Cancelled.  File created by a newer version of Tessaform (V%.2f). See Tessaform web site "
                      "for latest version.",
                      v / 100.0);
        throw TooNewArchive{text};
    }
    // Set before any object is read, so nested records can test the version.
    ar.set_archive_version(v);

    if (v > 82) {
        // Null entries are skipped. adopt_as returning null means another owner already holds that
        // file.
        for (ArchiveObject* file : ar.ReadObjectList("imbedded_file")) {
            if (!file) continue;
            std::unique_ptr<imbedded_file> owned = ar.adopt_as(static_cast<imbedded_file*>(file));
            if (!owned) throw CArchiveException(ArchiveError::generic, "embedded file listed twice");
            embedded_files.push_back(std::move(owned));
        }
    }
    // Fields present only in these version ranges are read and dropped, so the later fields line
    // up.
    if (v > 15 && v < 49) ar.ReadText();
    if (v > 20 && v < 48) ar.SkipRaw(180);
    field5 = ar.ReadText();
    if (v > 8) field6 = ar.ReadInt();
    if (v > 19 && v < 94960) ar.ReadInt();
    if (v > 44) field8 = ar.ReadInt();
    if (v > 55) {
        plugin_id = ar.ReadText();
        if (v > 61) field10 = ar.ReadText();
        if (v > 57) {
            header_flag = ar.ReadInt() != 0;
            header_text = ar.ReadText();
        }
        if (v > 63) can_mono = ar.ReadInt() != 0;
        // The 8-byte block is raw, with no length prefix.
        if (v > 56) ar.ReadRaw(header_block.data(), header_block.size());
        if (v > 68) {
            plugin_flags = ar.ReadInt();
            program_count = ar.ReadInt();
            if (v > 70) vendor_name = ar.ReadText();
            if (v > 85) field17 = ar.ReadText();
            if (v < 94400) ar.ReadText();
            stored_product_name = ar.ReadText();  // the plug-in keeps its own product name empty
        }
        skin_flag = ar.ReadInt();
        // The stored skins fill the list before the root container, whose
        // panel objects name them.
        if (skin_flag != 0) skins_.read_stored(ar);
    }
    if (v > 95272) field21 = ar.ReadByte();

    ArchiveObject* object = ar.ReadObject("CContainer");
    auto* root = dynamic_cast<CContainer*>(object);
    if (!root) throw CArchiveException(ArchiveError::generic, "no root container");
    // A root whose own record is still being read is refused.
    if (root->being_read()) throw CArchiveException(ArchiveError::generic, "root container is malformed");
    root_ = ar.adopt_as(root);
    if (!root_) throw CArchiveException(ArchiveError::generic, "root container is held by another container");
    if (v > 10 && v < 16) ar.ReadText();

    // Parents are set before open runs; open handlers such as CTabBox::open use parent().
    root_->set_parent_pass(nullptr);
    // Only archives below version 37 need their wires attached to the pins.
    if (v < 37) attach_unlisted_wires(*root_);
    root_->open(true);
    root_->mark_loaded_root();
}

// Fields go out in the order the reader takes them at the current version, including those the
// plug-in ignores.
std::vector<std::uint8_t> CTessaformDocVST::write() const {
    CArchive ar;
    ar.WriteInt(CURRENT_ARCHIVE_VERSION);
    std::vector<const ArchiveObject*> files;
    for (const auto& file : embedded_files) files.push_back(file.get());
    ar.WriteObjectList(files);
    ar.WriteText(field5);
    ar.WriteInt(field6);
    ar.WriteInt(field8);
    ar.WriteText(plugin_id);
    ar.WriteText(field10);
    ar.WriteInt(header_flag ? 1 : 0);
    ar.WriteText(header_text);
    ar.WriteInt(can_mono ? 1 : 0);
    ar.WriteRaw(header_block.data(), header_block.size());
    ar.WriteInt(plugin_flags);
    ar.WriteInt(program_count);
    ar.WriteText(vendor_name);
    ar.WriteText(field17);
    ar.WriteText(stored_product_name);
    // Stored skins are written back; they need a non-zero flag to be read.
    const std::int32_t flag = skin_flag == 0 && !skins_.stored_skins().empty() ? 1 : skin_flag;
    ar.WriteInt(flag);
    if (flag != 0) skins_.write_stored(ar);
    ar.WriteByte(field21);
    // A document with no root writes a null object here.
    ar.WriteObject(root_.get());
    return ar.bytes();
}

}  // namespace tf
