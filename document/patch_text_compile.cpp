// Building a document from patch text. Objects are made in the order the text
// lists them and kept in that order: children, pins and wires are not
// re-sorted, and no post-load pass runs, so writing the result stores exactly
// what the text says.

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <type_traits>

#include "document/container.h"
#include "document/control.h"
#include "document/line.h"
#include "document/module_factory.h"
#include "document/module_registry.h"
#include "document/panel_box.h"
#include "document/patch_text.h"
#include "document/patch_text_files.h"
#include "document/patch_text_names.h"
#include "document/patch_text_sequencer.h"
#include "document/patch_text_short.h"
#include "document/pattern_sequencer.h"
#include "document/plug.h"
#include "document/portal.h"
#include "document/self_drawing_controls.h"
#include "document/tab_box.h"
#include "document/tessaform_doc.h"
#include "document/text_tree.h"
#include "document/wiring.h"

namespace tf {

namespace {

// Base 0 lets std::stoll accept decimal, "0x" hex and leading-zero octal, so "010" reads as 8. The
// whole word must be consumed, so "12px" is refused. Any conversion exception becomes an error
// naming the line.
long long to_number(const TextStatement& st, std::size_t i) {
    const std::string& w = st.word(i);
    try {
        std::size_t used = 0;
        long long v = std::stoll(w, &used, 0);
        if (used == w.size()) return v;
    } catch (...) {
    }
    throw PatchTextError(st.line, "'" + w + "' is not a number");
}

std::int32_t to_int(const TextStatement& st, std::size_t i) {
    long long v = to_number(st, i);
    // Values from INT32_MIN up to UINT32_MAX are accepted. Those above INT32_MAX wrap through
    // uint32, so "0xFFFFFFFF" gives -1, while "4294967296" is refused.
    if (v < INT32_MIN || v > UINT32_MAX) throw PatchTextError(st.line, "number out of range: " + st.word(i));
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

void expect_size(const TextStatement& st, std::size_t n) {
    // The size n counts the keyword itself, so the message reports n - 1 values.
    if (st.size() != n) throw PatchTextError(st.line, "'" + st.word(0) + "' takes " + std::to_string(n - 1) + " value(s)");
}

DocRect to_rect(const TextStatement& st) {
    expect_size(st, 5);
    return {to_int(st, 1), to_int(st, 2), to_int(st, 3), to_int(st, 4)};
}

DocPoint to_point(const TextStatement& st) {
    expect_size(st, 3);
    return {to_int(st, 1), to_int(st, 2)};
}

template <class T>
std::unique_ptr<T> make_object(const std::string& class_name, int line) {
    // Objects are made through the archive class registry, the same registry that loading uses, so
    // the text can name any registered class. The class must both exist and be creatable.
    const ArchiveClass* cls = ArchiveClassRegistry::instance().find(class_name);
    if (!cls || !cls->create) throw PatchTextError(line, "unknown class " + class_name);
    std::unique_ptr<ArchiveObject> object = cls->create();
    auto* typed = dynamic_cast<T*>(object.get());
    if (!typed) throw PatchTextError(line, "class " + class_name + " cannot stand here");
    // The registry's pointer gives up ownership only after the cast has succeeded. The same object
    // is then owned as T, so it is never deleted twice.
    object.release();
    return std::unique_ptr<T>(typed);
}

// A reference to a pin that is resolved once every object exists. Without a
// module it names an input or output of `container` (a pin of its "IO Mod").
struct PinRef {
    std::string module;
    // For "@N", this holds only the digits after '@'.
    std::string pin;  // a name, or "@N" for a position
    bool by_position = false;
    // This is set only for names without a module. module is then empty.
    const CContainer* container = nullptr;
};

// A block that lists pins (or says it has none) holds the object exactly as
// stored; one that does not is completed as the editor makes a new object.
bool lists_pins(const TextStatement& block) {
    // Only the block's direct children are checked. Nested blocks decide for themselves.
    return std::any_of(block.children.begin(), block.children.end(), [](const TextStatement& s) {
        return s.word(0) == "pin" || s.word(0) == "no-pins";
    });
}

bool is_io_module(const CDocOb& object) {
    return object.module_type() && (object.module_type()->flags & MI_IO_MODULE);
}

// The compiler builds objects while walking the statement tree and records every cross-reference
// as pending (page members, partners, pin settings, wires). It resolves them only after the whole
// tree exists, so a wire may name a module listed after it. Each instance serves one compile.
class Compiler {
public:
    explicit Compiler(std::string file_folder) : file_folder_(std::move(file_folder)) {}

    std::unique_ptr<CTessaformDocVST> compile(const std::string& text) {
        std::vector<TextStatement> tree;
        try {
            // Syntax errors are rethrown as patch text errors that keep their line number.
            tree = parse_text_tree(text);
        } catch (const TextSyntaxError& e) {
            throw PatchTextError(e.line(), e.what());
        }
        auto doc = std::make_unique<CTessaformDocVST>();
        bool saw_version = false, saw_root = false;
        for (const auto& st : tree) {
            const std::string& key = st.word(0);
            if (key == "tessaform-patch") {
                expect_size(st, 2);
                // The version line may stand anywhere, but it must appear. A version above the
                // current archive version is refused.
                if (to_number(st, 1) > CURRENT_ARCHIVE_VERSION)
                    throw PatchTextError(st.line, "patch text from a newer version");
                saw_version = true;
            } else if (key == "header") {
                // Header blocks may repeat. A later field overwrites an earlier one.
                header(st, *doc);
            } else if (key == "file") {
                doc->embedded_files.push_back(read_embedded_file(st, file_folder_));
            } else if (key == "root") {
                // A missing root is not checked here. Only a second one is refused.
                if (saw_root) throw PatchTextError(st.line, "a second root");
                doc->set_root(make_container(st, nullptr));
                saw_root = true;
            } else {
                throw PatchTextError(st.line, "unknown statement '" + key + "'");
            }
        }
        if (!saw_version) throw PatchTextError(1, "not a patch text (no 'tessaform-patch' line)");
        // Resolving runs last, once every ID, pin and container exists.
        resolve();
        return doc;
    }

private:
    void header(const TextStatement& block, CTessaformDocVST& doc) {
        for (const auto& st : block.children) {
            const std::string& key = st.word(0);
            // These lambdas check the statement's size before reading its single value.
            auto text = [&] {
                expect_size(st, 2);
                return st.word(1);
            };
            auto number = [&] {
                expect_size(st, 2);
                return to_int(st, 1);
            };
            if (key == "field5") doc.field5 = text();
            else if (key == "field6") doc.field6 = number();
            else if (key == "field8") doc.field8 = number();
            else if (key == "plugin_id") doc.plugin_id = text();
            else if (key == "field10") doc.field10 = text();
            else if (key == "field11") {
                expect_size(st, 3);
                doc.header_flag = to_int(st, 1) != 0;
                doc.header_text = st.word(2);
            } else if (key == "can_mono") doc.can_mono = number() != 0;
            else if (key == "field13") {
                // Exactly 16 digits make 8 bytes, each taken from a two-digit pair; for example,
                // "0a" gives byte 0x0a. The inner throw is caught and rethrown with the same
                // message as every other bad digit.
                const std::string hex = text();
                if (hex.size() != 16) throw PatchTextError(st.line, "field13 takes 16 hex digits");
                for (std::size_t i = 0; i < 8; ++i) {
                    try {
                        std::size_t used = 0;
                        doc.header_block[i] = static_cast<std::uint8_t>(std::stoul(hex.substr(i * 2, 2), &used, 16));
                        if (used != 2) throw std::invalid_argument("hex");
                    } catch (...) {
                        throw PatchTextError(st.line, "field13 takes 16 hex digits");
                    }
                }
            } else if (key == "plugin_flags") doc.plugin_flags = number();
            else if (key == "program_count") doc.program_count = number();
            else if (key == "vendor_name") doc.vendor_name = text();
            else if (key == "field17") doc.field17 = text();
            else if (key == "product_name") doc.stored_product_name = text();
            else if (key == "skin_flag") doc.skin_flag = number();
            else if (key == "field21") doc.field21 = static_cast<std::uint8_t>(number());
            else throw PatchTextError(st.line, "unknown header field '" + key + "'");
        }
    }

    // Settings shared by modules and containers; false when `st` is none of them.
    bool module_setting(const TextStatement& st, CUG& m) {
        // Returns true when the statement was handled. Callers treat false as a setting they may
        // handle themselves or must reject.
        const std::string& key = st.word(0);
        if (key == "title") {
            expect_size(st, 2);
            m.title = st.word(1);
        } else if (key == "disabled") {
            expect_size(st, 1);
            m.disabled = true;
        } else if (key == "rect") {
            m.structure_rect = to_rect(st);
        } else if (key == "panel-rect") {
            // The classes are tried in this order and the first match takes the rect. A
            // self-drawing area stores it as its draw rect.
            if (auto* u2 = dynamic_cast<CUG2*>(&m)) u2->panel_rect = to_rect(st);
            else if (auto* p2 = dynamic_cast<CPlugin2*>(&m)) p2->panel_rect = to_rect(st);
            else if (auto* c = dynamic_cast<CContainer*>(&m)) c->panel_rect = to_rect(st);
            else if (auto* ctl = dynamic_cast<CControl*>(&m)) ctl->panel_rect = to_rect(st);
            else if (auto* area = dynamic_cast<Ctl_SelfDrawing2*>(&m)) area->draw_rect = to_rect(st);
            else throw PatchTextError(st.line, "this module class has no panel-rect");
        } else if (key == "values") {
            // A control's stored values: one text for every program, or
            // one per program from the first.
            auto* ctl = dynamic_cast<CControl*>(&m);
            if (!ctl) throw PatchTextError(st.line, "only controls have values");
            if (st.size() < 2) throw PatchTextError(st.line, "'values' takes at least 1 value");
            if (st.size() - 1 > static_cast<std::size_t>(ctl->slot_count))
                throw PatchTextError(st.line, "more values than programs");
            const int given = static_cast<int>(st.size()) - 1;
            // A single value fills every slot. Several values fill slots 0 to given - 1 and leave
            // the rest unchanged. For example, with 128 slots, "values a b" sets only slots 0 and
            // 1.
            for (int p = 0; p < (given == 1 ? ctl->slot_count : given); ++p)
                ctl->write_value(p, st.word(given == 1 ? 1 : p + 1));
        } else if (key == "library") {
            auto* p = dynamic_cast<CPlugin*>(&m);
            if (!p) throw PatchTextError(st.line, "only module-library classes have a library");
            expect_size(st, 2);
            p->library_name = st.word(1);
        } else if (key == "sequencer") {
            auto* seq = dynamic_cast<CPattSeq*>(&m);
            if (!seq) throw PatchTextError(st.line, "only sequencer classes (CStepSeq2, CDrumSeq) have patterns");
            read_sequencer_block(st, *seq);
        } else if (key == "pin") {
            pin(st, m);
        } else if (key == "set") {
            setting(st, m);
        } else if (key == "no-pins") {
            // It only marks the block as exact, via lists_pins. The statement itself adds nothing.
            expect_size(st, 1);  // the block is exact: no pins are made for it
        } else {
            return false;
        }
        return true;
    }

    // `set PIN VALUE` names a pin of the object whose block it is in,
    // `set MODULE.PIN VALUE` one of any module. Applied once every pin exists.
    void setting(const TextStatement& st, CUG& owner) {
        static const char* const usage = "expected: set PIN VALUE or set MODULE.PIN VALUE";
        if (st.size() < 3) throw PatchTextError(st.line, usage);
        PendingSet set{&owner, {}, {}, st.line};
        std::size_t i = 2;
        // A quoted or dotless word names a pin of the owner, as in "set Pitch 5". Otherwise
        // pin_ref reads MODULE.PIN and may consume two tokens for MODULE."PIN".
        if (st.tokens[1].quoted || st.word(1).find('.') == std::string::npos) set.ref.pin = st.word(1);
        else i = pin_ref(st, 1, set.ref, nullptr);
        // The value must be the statement's last word.
        if (i + 1 != st.size()) throw PatchTextError(st.line, usage);
        set.value = st.word(i);
        sets_.push_back(std::move(set));
    }

    // The object a block without pin lines stands for, made as the editor
    // makes a new one of the type: its class, its declared pins, and for a
    // container its "IO Mod". A `class` line picks another class.
    template <class T>
    std::unique_ptr<T> new_object(const TextStatement& st) {
        // Word 2 is the module type. An unknown type fails with the closest registered names as a
        // hint.
        const std::string& type = st.word(2);
        Module_Info* entry = module_registry::instance().lookup(type);
        if (!entry) {
            const std::string hint = did_you_mean(nearest_type_names(type));
            throw PatchTextError(st.line, "unknown module type '" + type + "'" + (hint.empty() ? "" : ";" + hint));
        }
        std::unique_ptr<CDocOb> made;
        const bool own_class = std::any_of(st.children.begin(), st.children.end(),
                                           [](const TextStatement& s) { return s.word(0) == "class"; });
        if (own_class) {
            // With a class line, the named class is made, given the type, and gets one pin per
            // declaration in declaration order before being opened. Without one, the document
            // factory makes the object.
            auto m = make_object<CUG>(class_of(st, "CUG"), st.line);
            m->set_type(type);
            const auto& list = entry->declarations;
            for (std::size_t i = 0; i < list.size(); ++i) create_pin(*m, static_cast<int>(i), list[i]);
            m->open(false);
            made = std::move(m);
        } else {
            made = create_document_object(type);
        }
        auto* typed = dynamic_cast<T*>(made.get());
        if (!typed) {
            // Only a container request gets the hint to use 'module'. Any other mismatch gets the
            // generic message.
            if (std::is_same_v<T, CContainer>) throw PatchTextError(st.line, "type '" + type + "' is not a container; use 'module'");
            throw PatchTextError(st.line, "type '" + type + "' cannot be made as a module here");
        }
        made.release();
        return std::unique_ptr<T>(typed);
    }

    std::unique_ptr<CContainer> make_container(const TextStatement& st, CContainer* parent) {
        expect_size(st, 3);
        // A block with pin lines is rebuilt exactly as stored. Otherwise the container is
        // completed as the editor would complete it, including its IO module.
        const bool complete = !lists_pins(st);
        std::unique_ptr<CContainer> c;
        if (complete) {
            c = new_object<CContainer>(st);
        } else {
            c = make_object<CContainer>(class_of(st, "CContainer"), st.line);
            c->set_type(st.word(2));
        }
        // The ID is registered and the parent set before the body runs, so nested blocks see a
        // parented container.
        register_id(st, *c);
        if (parent) c->set_parent(parent);
        std::unique_ptr<CDocOb> io;
        if (complete) {
            completed_.insert(c.get());
            // The IO module is taken out of the children while the body runs. Body children are
            // appended in text order and the IO module is then put back after them.
            if (CUG* made = find_or_create_io_module(*c)) {
                completed_.insert(made);
                io_of_[c.get()] = made;
                io = c->remove_child(made);
            }
        }
        container_body(st, *c);
        if (io) {
            // Made with the container, the "IO Mod" has every child added
            // later before it; wires stay last.
            auto at = c->children.end();
            while (at != c->children.begin() && dynamic_cast<const CLine2*>(std::prev(at)->get())) --at;
            c->children.insert(at, std::move(io));
        }
        return c;
    }

    std::unique_ptr<CUG> make_module(const TextStatement& st, CContainer& parent) {
        // Word 1 is the ID and word 2 is the type, for both exact and completed modules.
        expect_size(st, 3);
        std::unique_ptr<CUG> m;
        if (lists_pins(st)) {
            m = make_object<CUG>(class_of(st, "CUG"), st.line);
            m->set_type(st.word(2));
        } else {
            m = new_object<CUG>(st);
            // A completed container already has its IO module, so a second one declared in the
            // text is refused.
            if (io_of_.count(&parent) && is_io_module(*m))
                throw PatchTextError(st.line, "this container's IO Mod is made for it: declare its pins with 'input' and 'output'");
            completed_.insert(m.get());
        }
        // This check runs after the object is made, because only the made object shows that it is
        // a container.
        if (dynamic_cast<CContainer*>(m.get())) throw PatchTextError(st.line, "use 'container' for containers");
        register_id(st, *m);
        m->set_parent(&parent);
        // Every child other than the class line must be a shared module setting.
        for (const auto& s : st.children)
            if (s.word(0) != "class" && !module_setting(s, *m))
                throw PatchTextError(s.line, "unknown module setting '" + s.word(0) + "'");
        return m;
    }

    // `input [TYPE] NAME` / `output [TYPE] NAME`: a pin of the container's
    // "IO Mod" opened as wiring its spare pin would open it.
    void edge(const TextStatement& st, CContainer& c) {
        // Opens a pin of the IO module made for a completed container. Exact containers have no
        // entry in io_of_, so they cannot use this.
        const bool input = st.word(0) == "input";
        auto it = io_of_.find(&c);
        if (it == io_of_.end())
            throw PatchTextError(st.line, "'" + st.word(0) + "' needs a container without pin lines (its IO Mod is then made for it)");
        if (st.size() != 2 && st.size() != 3) throw PatchTextError(st.line, "expected: " + st.word(0) + " [TYPE] NAME");
        // Without a type word, the pin is audio.
        int type = PT_AUDIO;
        if (st.size() == 3) {
            auto t = data_type_from_word(st.word(1));
            if (!t) throw PatchTextError(st.line, "unknown type '" + st.word(1) + "' (audio, midi, float, double, enum, text, bool)");
            type = *t;
        }
        const std::string& name = st.word(st.size() - 1);
        if (name.empty()) throw PatchTextError(st.line, "an input or output needs a name");
        CUG& io = *it->second;
        // The name must be new among the IO module's pins, so later references by name stay
        // unambiguous.
        for (const auto& p : io.pins)
            if (p->name() == name) throw PatchTextError(st.line, "the container has a pin named '" + name + "' already");
        CPlugIO2* opened = open_container_edge(io, input, type, name);
        if (!opened) throw PatchTextError(st.line, "the container's IO Mod has no spare pin");
        // The opened pin and its partner are remembered so that attach adds their wires directly
        // instead of growing spares again.
        opened_edges_.insert(opened);
        if (opened->partner) opened_edges_.insert(opened->partner);
    }

    // The class statement must come first in a block: it decides what is made.
    static std::string class_of(const TextStatement& block, const char* default_class) {
        // The first class line found anywhere among the block's children is used, and the default
        // applies when there is none.
        for (const auto& st : block.children)
            if (st.word(0) == "class") {
                expect_size(st, 2);
                return st.word(1);
            }
        return default_class;
    }

    void register_id(const TextStatement& st, CUG& m) {
        const std::string& id = st.word(1);
        // A dot would split the ID in MODULE.PIN references, so it is refused. IDs are unique
        // across the whole document, not per container.
        if (id.find('.') != std::string::npos) throw PatchTextError(st.line, "an ID may not contain '.'");
        if (!ids_.emplace(id, &m).second) throw PatchTextError(st.line, "ID '" + id + "' used twice");
    }

    // Statements are tried in order: the class line is skipped, then shared settings, then
    // container-only settings, then input and output, and anything else becomes a child.
    void container_body(const TextStatement& block, CContainer& c) {
        for (const auto& st : block.children) {
            const std::string& key = st.word(0);
            if (key == "class") continue;
            if (module_setting(st, c)) continue;
            if (key == "panel-window") c.panel_window_rect = to_rect(st);
            else if (key == "structure-window") c.structure_window_rect = to_rect(st);
            else if (key == "panel-point") c.panel_point = to_point(st);
            else if (key == "structure-point") c.structure_point = to_point(st);
            else if (key == "flags") {
                expect_size(st, 2);
                c.flags = static_cast<std::uint32_t>(to_int(st, 1));
            } else if (key == "skin") {
                expect_size(st, 2);
                c.skin_name = st.word(1);
            } else if (key == "spare-pin") {
                expect_size(st, 2);
                c.spare_pin_flag = to_int(st, 1) != 0;
            } else if (key == "input" || key == "output") {
                edge(st, c);
            } else {
                child(st, c);
            }
        }
    }

    void child(const TextStatement& st, CContainer& parent) {
        const std::string& key = st.word(0);
        std::unique_ptr<CDocOb> object;
        // Children are appended in text order, wires included, and the order is never re-sorted.
        if (key == "container") {
            object = make_container(st, &parent);
        } else if (key == "module") {
            object = make_module(st, parent);
        } else if (key == "wire") {
            object = wire(st, parent);
        } else if (key == "panel-group") {
            // Panel groups, paged groups and sub-panels get no ID, so they cannot be wire ends.
            // They are found by position only.
            auto g = make_object<CPanelBox2>("CPanelBox2", st.line);
            g->set_type(std::string(DEFAULT_PANEL_GROUP_TYPE));
            for (const auto& s : st.children) {
                const std::string& k = s.word(0);
                if (k == "type") {
                    expect_size(s, 2);
                    g->set_type(s.word(1));
                } else if (k == "title") {
                    expect_size(s, 2);
                    g->title = s.word(1);
                } else if (k == "rect") {
                    g->rect = to_rect(s);
                } else {
                    throw PatchTextError(s.line, "unknown panel-group setting '" + k + "'");
                }
            }
            object = std::move(g);
        } else if (key == "paged-group") {
            auto b = make_object<CTabBox>("CTabBox", st.line);
            b->set_type("Paged Group");
            for (const auto& s : st.children) {
                const std::string& k = s.word(0);
                if (k == "names") {
                    expect_size(s, 2);
                    b->set_page_names(s.word(1));
                } else if (k == "page") {
                    expect_size(s, 2);
                    b->page = to_int(s, 1);
                } else if (k == "rect") {
                    b->rect = to_rect(s);
                } else if (k == "member") {
                    // A module by its ID, or any object by @ and its place in the container.
                    expect_size(s, 3);
                    // The member is resolved later, once every sibling exists, because it may name
                    // an object listed after the group.
                    pages_.push_back({b.get(), &parent, s.word(1), to_int(s, 2), s.line});
                } else {
                    throw PatchTextError(s.line, "unknown paged-group setting '" + k + "'");
                }
            }
            object = std::move(b);
        } else if (key == "sub-panel") {
            auto p = make_object<CPortal>("CPortal", st.line);
            p->set_type(std::string(DEFAULT_SUB_PANEL_TYPE));
            for (const auto& s : st.children) {
                const std::string& k = s.word(0);
                if (k == "type") {
                    expect_size(s, 2);
                    p->set_type(s.word(1));
                } else if (k == "target") {
                    expect_size(s, 2);
                    p->target = s.word(1);
                } else if (k == "rect") {
                    p->rect = to_rect(s);
                } else if (k == "scroll") {
                    expect_size(s, 2);
                    p->scroll_bar_mode = to_int(s, 1);
                } else {
                    throw PatchTextError(s.line, "unknown sub-panel setting '" + k + "'");
                }
            }
            object = std::move(p);
        } else {
            throw PatchTextError(st.line, "unknown statement '" + key + "'");
        }
        // The parent is set again for every child, including those whose makers already set it.
        object->set_parent(&parent);
        parent.children.push_back(std::move(object));
    }

    // Reads a pin reference starting at token i; returns the index after it.
    // Given `edges`, a name without a module (`Left`, "MIDI In") names an
    // input or output of that container.
    static std::size_t pin_ref(const TextStatement& st, std::size_t i, PinRef& ref, const CContainer* edges) {
        const std::string& w = st.word(i);
        auto dot = w.find('.');
        // With `edges`, a quoted word or a word without a dot names an input or output of that
        // container, as in "Left" or "MIDI In".
        if (edges && (st.tokens[i].quoted || dot == std::string::npos)) {
            ref.pin = w;
            ref.container = edges;
            return i + 1;
        }
        if (dot == std::string::npos) throw PatchTextError(st.line, "a pin reference is MODULE.PIN: '" + w + "'");
        ref.module = w.substr(0, dot);
        std::string rest = w.substr(dot + 1);
        // "MODULE." must be followed directly by a glued, quoted name. For example, osc."Pitch In"
        // consumes two tokens and returns i + 2.
        if (rest.empty()) {
            if (i + 1 >= st.size() || !st.tokens[i + 1].glued || !st.tokens[i + 1].quoted)
                throw PatchTextError(st.line, "a pin name follows '" + w + "' directly");
            ref.pin = st.word(i + 1);
            return i + 2;
        }
        if (rest[0] == '@') {
            // In "MODULE.@2", the digits are kept for find_on to parse.
            ref.by_position = true;
            ref.pin = rest.substr(1);
        } else {
            ref.pin = rest;
        }
        return i + 1;
    }

    std::unique_ptr<CLine2> wire(const TextStatement& st, CContainer& parent) {
        PinRef from, to;
        // Both ends accept edge names of the parent container.
        std::size_t i = pin_ref(st, 1, from, &parent);
        if (st.word(i) != "->") throw PatchTextError(st.line, "expected '->'");
        i = pin_ref(st, i + 1, to, &parent);
        if (i != st.size()) throw PatchTextError(st.line, "unexpected words after the wire");
        // The wire object is made now and becomes a child in text order. Its ends are linked
        // during resolve.
        auto w = make_object<CLine2>("CLine2", st.line);
        w->set_type(std::string(DEFAULT_WIRE_TYPE));
        for (const auto& s : st.children) {
            // Type is the only setting a wire block accepts. A later type line overwrites an
            // earlier one.
            if (s.word(0) != "type") throw PatchTextError(s.line, "unknown wire setting '" + s.word(0) + "'");
            expect_size(s, 2);
            w->set_type(s.word(1));
        }
        wires_.push_back({w.get(), from, to, st.line});
        return w;
    }

    void pin(const TextStatement& st, CUG& m) {
        if (st.size() < 2) throw PatchTextError(st.line, "pin needs a name or #index");
        int index = -1;
        const TextToken& id = st.tokens[1];
        const auto* type = m.module_type();
        // "#N" (quoted, as '#' after a blank starts a comment) names
        // declaration N; a declaration of that very name comes first.
        const bool names_declaration =
            type && std::any_of(type->declarations.begin(), type->declarations.end(),
                                [&](const InterfaceObject& d) { return d.name == id.text; });
        // The "#N" form applies only when no declaration is literally named so, as with a
        // declaration called "#3".
        if (!names_declaration && id.text.size() > 1 && id.text[0] == '#' &&
            id.text.find_first_not_of("0123456789", 1) == std::string::npos) {
            // A copy with the '#' stripped lets to_int parse and range-check the digits with the
            // statement's line.
            TextStatement tmp = st;
            tmp.tokens[1].text = id.text.substr(1);
            index = to_int(tmp, 1);
        } else {
            bool found = false;
            // Pins listed in order find their own declaration even where a
            // name repeats ("Vel" after each trigger of "Drum Trigger").
            const std::size_t next = m.pins.size();
            // Listed in order, a repeated name finds its own declaration. For example, with
            // declarations Trigger, Vel, Trigger, Vel, a third pin line "Trigger" gets index 2
            // because two pins already exist. Otherwise the first declaration with that name is
            // used.
            if (type && next < type->declarations.size() && type->declarations[next].name == id.text) {
                index = static_cast<int>(next);
                found = true;
            }
            if (type)
                for (std::size_t i = 0; i < type->declarations.size() && !found; ++i)
                    if (type->declarations[i].name == id.text) {
                        index = static_cast<int>(i);
                        found = true;
                    }
            if (!found) {
                std::string names;
                if (type)
                    for (const auto& d : type->declarations) names += (names.empty() ? "" : ", ") + ("\"" + d.name + "\"");
                throw PatchTextError(st.line, "type '" + m.type_name() + "' declares no pin '" + id.text + "'" +
                                                  (names.empty() ? std::string() : "; its pins: " + names));
            }
        }
        // This is null when the module has no type or the index lies outside the declarations, as
        // with "#99". The pin then starts from the defaults for no declaration.
        const InterfaceObject* d =
            type && index >= 0 && index < static_cast<int>(type->declarations.size())
                ? &type->declarations[static_cast<std::size_t>(index)]
                : nullptr;
        auto p = make_object<CPlug2>(class_of(st, default_pin_class(d)), st.line);
        p->pin_index = index;
        p->value_text = default_pin_value(d);
        p->owner = &m;
        // The name and feature fields are copied from the declaration, or left empty or set to
        // defaults without one. Child settings may override them.
        if (auto* n = dynamic_cast<CPlugNameable*>(p.get())) n->own_name = d ? d->name : std::string();
        if (auto* f = dynamic_cast<CPlugFeature*>(p.get())) {
            f->feature_name = d ? d->name : std::string();
            f->feature_direction = d ? d->direction : DR_IN;
            f->feature_data_type = d ? d->data_type : PT_AUDIO;
            f->feature_range = d ? d->range : std::string();
        }
        std::size_t i = 2;
        if (i < st.size()) {
            // The only inline extra is `value "TEXT"`, which takes exactly four words.
            if (st.word(i) != "value" || st.size() != 4) throw PatchTextError(st.line, "expected: pin NAME value \"TEXT\"");
            p->value_text = st.word(3);
        }
        for (const auto& s : st.children) pin_setting(s, *p);
        m.pins.push_back(std::move(p));
    }

    void pin_setting(const TextStatement& s, CPlug2& p) {
        const std::string& k = s.word(0);
        auto* io = dynamic_cast<CPlugIO2*>(&p);
        auto* ctl = dynamic_cast<CPlugControled*>(&p);
        auto* f = dynamic_cast<CPlugFeature*>(&p);
        auto word_value = [&](std::optional<int> v) {
            if (!v) throw PatchTextError(s.line, "unknown value '" + s.word(1) + "'");
            return *v;
        };
        if (k == "class") return;
        if (k == "name") {
            expect_size(s, 2);
            if (auto* n = dynamic_cast<CPlugNameable*>(&p)) n->own_name = s.word(1);
            else if (f) f->feature_name = s.word(1);
            else throw PatchTextError(s.line, "this pin class has no name of its own");
        } else if (k == "direction") {
            expect_size(s, 2);
            int v = word_value(direction_from_word(s.word(1)));
            // The first matching pin class takes the value, tried in the order IO, controlled,
            // then feature.
            if (io) io->io_direction = v;
            else if (ctl) ctl->ctl_direction = v;
            else if (f) f->feature_direction = v;
            else throw PatchTextError(s.line, "this pin class takes its direction from its declaration");
        } else if (k == "type") {
            expect_size(s, 2);
            int v = word_value(data_type_from_word(s.word(1)));
            if (io) io->io_data_type = v;
            else if (ctl) ctl->ctl_data_type = v;
            else if (f) f->feature_data_type = v;
            else throw PatchTextError(s.line, "this pin class takes its type from its declaration");
        } else if (k == "range") {
            expect_size(s, 2);
            if (ctl) ctl->ctl_range = s.word(1);
            else if (f) f->feature_range = s.word(1);
            else throw PatchTextError(s.line, "this pin class takes its range from its declaration");
        } else if (k == "partner") {
            if (!io) throw PatchTextError(s.line, "only container-edge pins have a partner");
            PinRef ref;
            if (pin_ref(s, 1, ref, nullptr) != s.size()) throw PatchTextError(s.line, "unexpected words after the partner");
            // The partner may be a pin not yet made, so the link waits for resolve.
            partners_.push_back({io, ref, s.line});
        } else if (k == "feature" || k == "flags" || k == "extra") {
            if (!f) throw PatchTextError(s.line, "only feature pins have '" + k + "'");
            expect_size(s, 2);
            if (k == "feature") f->feature_number = to_int(s, 1);
            else if (k == "flags") f->extra_flags = to_int(s, 1);
            else if (auto* f3 = dynamic_cast<CPlugFeature3*>(f)) f3->extra_bool = to_int(s, 1) != 0;
            else throw PatchTextError(s.line, "only CPlugFeature3 pins have 'extra'");
        } else {
            throw PatchTextError(s.line, "unknown pin setting '" + k + "'");
        }
    }

    CPlug2* find(const PinRef& ref, int line) const {
        // Edge names search the container's first IO module child.
        if (ref.container) {
            const auto& list = ref.container->children;
            auto io = std::find_if(list.begin(), list.end(), [](const auto& c) { return is_io_module(*c); });
            const CUG* m = io == list.end() ? nullptr : dynamic_cast<const CUG*>(io->get());
            if (!m) throw PatchTextError(line, "'" + ref.pin + "' names an input or output, but this container has no IO Mod");
            return find_on(*m, "the container", ref, line);
        }
        auto it = ids_.find(ref.module);
        if (it == ids_.end()) throw PatchTextError(line, "no module with ID '" + ref.module + "'");
        return find_on(*it->second, ref.module, ref, line);
    }

    std::string id_of(const CUG& m) const {
        // This is a linear search over all IDs. A module without an ID is described by its quoted
        // type name in messages.
        for (const auto& [id, module] : ids_)
            if (module == &m) return id;
        return "'" + m.type_name() + "'";
    }

    static CPlug2* find_on(const CUG& m, const std::string& label, const PinRef& ref, int line) {
        // A position that is not a number, or lies at or past the pin count, is an error.
        if (ref.by_position) {
            std::size_t pos = 0;
            try {
                pos = std::stoul(ref.pin);
            } catch (...) {
                throw PatchTextError(line, "bad pin position '@" + ref.pin + "'");
            }
            if (pos >= m.pins.size()) throw PatchTextError(line, label + " has no pin @" + ref.pin);
            return m.pins[pos].get();
        }
        CPlug2* found = nullptr;
        for (const auto& p : m.pins)
            if (p->name() == ref.pin) {
                // A name shared by several pins is ambiguous, so the error points to the position
                // form.
                if (found) throw PatchTextError(line, label + " has several pins named '" + ref.pin + "'; use @N");
                found = p.get();
            }
        // A container's own edge pins go by the names of their partners inside.
        for (const auto& p : m.pins)
            if (auto* io = dynamic_cast<const CPlugIO2*>(p.get()); !found && io && io->partner && io->partner->name() == ref.pin)
                found = p.get();
        // A name that matches nothing lists the module's pin names to help the writer.
        if (!found) throw PatchTextError(line, label + " has no pin named '" + ref.pin + "'; its pins: " + pin_names(m));
        return found;
    }

    void resolve() {
        // Positions count the container's children as they stand now, with the IO module already
        // reinserted. A member must share the group's container and may not be the group itself.
        for (const auto& m : pages_) {
            CDocOb* object = nullptr;
            if (!m.member.empty() && m.member[0] == '@') {
                const long at = std::strtol(m.member.c_str() + 1, nullptr, 10);
                if (at >= 0 && static_cast<std::size_t>(at) < m.container->children.size())
                    object = m.container->children[static_cast<std::size_t>(at)].get();
            } else if (auto it = ids_.find(m.member); it != ids_.end() && it->second->parent() == m.container) {
                object = it->second;
            }
            if (!object || object == m.box)
                throw PatchTextError(m.line, "no object '" + m.member + "' beside the paged group");
            m.box->assign(*object, m.page);
        }
        // Partners are linked before settings and wires, because find_on falls back to partner
        // names for container edge pins.
        for (const auto& p : partners_) {
            CPlug2* target = find(p.ref, p.line);
            auto* io = dynamic_cast<CPlugIO2*>(target);
            if (!io) throw PatchTextError(p.line, "a partner must be a container-edge pin");
            p.pin->partner = io;
        }
        for (const auto& s : sets_) {
            // A setting without a module searches the owner's pins. Its value must convert through
            // setting_value, which the error reports with the list's labels.
            CPlug2* pin = s.ref.module.empty() ? find_on(*s.owner, id_of(*s.owner), s.ref, s.line) : find(s.ref, s.line);
            auto value = setting_value(*pin, s.value);
            if (!value)
                throw PatchTextError(s.line, "'" + s.value + "' is not an entry of the list of '" + pin->name() +
                                                 "': " + list_labels(*pin));
            pin->value_text = *value;
        }
        // Each pin lists its wires in the order the text lists the wires.
        for (const auto& w : wires_) {
            CPlug2* a = find(w.from, w.line);
            CPlug2* b = find(w.to, w.line);
            const bool made_by_editor = completed_.count(a->owner) || completed_.count(b->owner);
            // When both ends belong to exact objects, the wire keeps the direction written and is
            // appended to each pin's connections.
            if (!made_by_editor) {
                w.wire->from = a;
                w.wire->to = b;
                a->connections.push_back(w.wire);
                b->connections.push_back(w.wire);
                continue;
            }
            // A wire on an object the text leaves to the editor follows the
            // editor's rules: refused as it refuses, turned to run from the
            // output, and attached with what attaching does.
            std::string message;
            if (!can_connect(*a, *b, message))
                throw PatchTextError(w.line, message.empty() ? "a pin cannot be wired to itself" : message);
            // The end named first leads unless it is an input or the other end is an output. For
            // example, "wire filt.In -> osc.Out" becomes from osc.Out to filt.In.
            const bool a_first = a->direction() != DR_IN && b->direction() != DR_OUT;
            w.wire->from = a_first ? a : b;
            w.wire->to = a_first ? b : a;
            attach(*w.wire->from, *w.wire);
            attach(*w.wire->to, *w.wire);
        }
    }

    // An input or output opened by its line has grown its spares already.
    void attach(CPlug2& pin, CLine2& wire) {
        // Other pins go through attach_wire, which attaches as the editor attaches.
        if (opened_edges_.count(&pin)) pin.connections.push_back(&wire);
        else attach_wire(pin, wire);
    }

    struct PendingWire {
        CLine2* wire;
        PinRef from, to;
        int line;
    };
    struct PendingPartner {
        CPlugIO2* pin;
        PinRef ref;
        int line;
    };
    struct PendingSet {
        CUG* owner;
        PinRef ref;  // without a module: a pin of the owner
        std::string value;
        int line;
    };
    struct PendingPage {
        CTabBox* box;
        CContainer* container;
        std::string member;
        int page;
        int line;
    };
    std::string file_folder_;
    // IDs map to modules owned by the document tree. These pointers do not own them.
    std::map<std::string, CUG*> ids_;
    std::vector<PendingPage> pages_;
    std::vector<PendingWire> wires_;
    std::vector<PendingPartner> partners_;
    std::vector<PendingSet> sets_;
    // Objects the text leaves to the editor, the "IO Mod" made for each such
    // container, and the edge pins opened by `input` and `output`.
    std::set<const CDocOb*> completed_;
    std::map<const CContainer*, CUG*> io_of_;
    std::set<const CPlug2*> opened_edges_;
};

}  // namespace

std::unique_ptr<CTessaformDocVST> compile_patch_text(const std::string& text, const std::string& file_folder) {
    // A new compiler for each call keeps IDs and pending references from carrying over between
    // compiles.
    return Compiler(file_folder).compile(text);
}

}  // namespace tf
