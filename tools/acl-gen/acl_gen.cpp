// acl-gen: resolves the application's capability against the permission vocabulary and writes the
// access table as constant C++ tables.
//
//   acl-gen --capability <capability.json> --out <file.cpp> [--namespace <ns>] <vocabulary.json>...
//
// Each vocabulary file describes one plug-in manifest:
//   {"manifest": "core:window", "commands": [...], "default": [<reference>...],
//    "permissions": [{"identifier", "commands": {"allow", "deny"}, "scope": {"allow", "deny"}}],
//    "sets": [{"identifier", "description", "permissions": [<reference>...]}],
//    "global_scope_schema": <json>}
// Every command c gets the permissions "allow-<c>" and "deny-<c>" ('_' written as '-'), allowing or
// denying exactly c. A reference is "<manifest key>:<identifier>" or, inside a manifest, a bare
// identifier of that manifest; it names a permission, a named set, or "default".
//
// Any bad reference, duplicate or malformed entry stops the tool with a message that names it and
// a non-zero exit status, so a broken vocabulary or capability fails the build.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using Json = nlohmann::json;

struct DataError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const std::string& where, const std::string& what) {
    throw DataError(where + ": " + what);
}

std::string named(std::string_view text) {
    return "'" + std::string(text) + "'";
}

struct Permission {
    std::string identifier;
    std::vector<std::string> allow;
    std::vector<std::string> deny;
    std::optional<std::vector<Json>> scope_allow;
    std::optional<std::vector<Json>> scope_deny;
};

struct PermissionSet {
    std::string identifier;
    std::string description;
    std::vector<std::string> references;
};

struct PluginManifest {
    std::string key;
    std::string file;
    std::vector<std::string> commands;
    PermissionSet default_set;
    std::map<std::string, Permission> permissions; // byte order
    std::map<std::string, PermissionSet> sets;
    std::optional<Json> global_scope_schema;
};

struct Grant {
    bool local = false;
    std::string remote_pattern;
    std::vector<std::string> windows;
    std::vector<std::string> webviews;
};

struct Capability {
    std::string file;
    std::string identifier;
    std::vector<std::string> windows;
    std::vector<std::string> webviews;
    bool local = true;
    std::vector<std::string> remote_urls;
    std::vector<std::string> permissions;
};

struct Scope {
    std::vector<Json> allow;
    std::vector<Json> deny;
};

struct ResolvedTable {
    std::map<std::string, std::vector<Grant>> allowed;
    std::map<std::string, std::vector<Grant>> denied;
    std::map<std::string, Scope> global_scopes;
    std::vector<std::string> remote_patterns;
};

Json read_json(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail(path, "cannot be read");
    try {
        return Json::parse(in);
    } catch (const Json::parse_error& e) {
        fail(path, std::string("is not valid JSON: ") + e.what());
    }
}

std::vector<std::string> string_list(const Json& parent, const char* member,
                                     const std::string& where, bool required) {
    std::vector<std::string> out;
    if (!parent.contains(member)) {
        if (required) fail(where, std::string("missing member ") + named(member));
        return out;
    }
    const Json& list = parent.at(member);
    if (!list.is_array()) fail(where, std::string("member ") + named(member) + " is not a list");
    for (const Json& item : list) {
        if (!item.is_string())
            fail(where, std::string("member ") + named(member) + " holds a non-string entry");
        out.push_back(item.get<std::string>());
    }
    return out;
}

std::string string_member(const Json& parent, const char* member, const std::string& where) {
    if (!parent.contains(member) || !parent.at(member).is_string())
        fail(where, std::string("missing string member ") + named(member));
    return parent.at(member).get<std::string>();
}

std::optional<std::vector<Json>> json_list(const Json& parent, const char* member,
                                           const std::string& where) {
    if (!parent.contains(member)) return std::nullopt;
    const Json& list = parent.at(member);
    if (!list.is_array()) fail(where, std::string("member ") + named(member) + " is not a list");
    return std::vector<Json>(list.begin(), list.end());
}

std::string rule_identifier(std::string_view prefix, std::string_view command) {
    std::string id(prefix);
    for (char c : command)
        id += c == '_' ? '-' : c;
    return id;
}

PluginManifest load_manifest(const std::string& path) {
    const Json doc = read_json(path);
    if (!doc.is_object()) fail(path, "is not a JSON object");
    PluginManifest m;
    m.file = path;
    m.key = string_member(doc, "manifest", path);
    const std::string where = path + " (manifest " + named(m.key) + ")";
    m.commands = string_list(doc, "commands", where, true);
    m.default_set = {"default", "", string_list(doc, "default", where, false)};

    std::set<std::string> commands;
    for (const std::string& c : m.commands) {
        if (c.empty()) fail(where, "empty command name");
        if (!commands.insert(c).second) fail(where, "duplicate command " + named(c));
    }
    auto add = [&](Permission p) {
        const std::string id = p.identifier;
        if (id.empty() || id.find(':') != std::string::npos)
            fail(where, "invalid permission identifier " + named(id));
        if (id == "default") fail(where, "a permission may not be called 'default'");
        if (!m.permissions.emplace(id, std::move(p)).second)
            fail(where, "duplicate permission " + named(id));
    };
    for (const std::string& c : m.commands) {
        add({rule_identifier("allow-", c), {c}, {}, std::nullopt, std::nullopt});
        add({rule_identifier("deny-", c), {}, {c}, std::nullopt, std::nullopt});
    }
    if (doc.contains("permissions")) {
        for (const Json& entry : doc.at("permissions")) {
            Permission p;
            p.identifier = string_member(entry, "identifier", where);
            const std::string pwhere = where + ", permission " + named(p.identifier);
            if (entry.contains("commands")) {
                p.allow = string_list(entry.at("commands"), "allow", pwhere, false);
                p.deny = string_list(entry.at("commands"), "deny", pwhere, false);
            }
            for (const auto* list : {&p.allow, &p.deny})
                for (const std::string& c : *list)
                    if (!commands.contains(c)) fail(pwhere, "unknown command " + named(c));
            if (entry.contains("scope")) {
                p.scope_allow = json_list(entry.at("scope"), "allow", pwhere);
                p.scope_deny = json_list(entry.at("scope"), "deny", pwhere);
            }
            add(std::move(p));
        }
    }
    if (doc.contains("sets")) {
        for (const Json& entry : doc.at("sets")) {
            PermissionSet s;
            s.identifier = string_member(entry, "identifier", where);
            s.description = entry.value("description", "");
            s.references = string_list(entry, "permissions", where, true);
            if (s.identifier == "default" || m.permissions.contains(s.identifier))
                fail(where, "set " + named(s.identifier) + " clashes with another identifier");
            if (!m.sets.emplace(s.identifier, s).second)
                fail(where, "duplicate set " + named(s.identifier));
        }
    }
    if (doc.contains("global_scope_schema")) m.global_scope_schema = doc.at("global_scope_schema");
    return m;
}

Capability load_capability(const std::string& path) {
    const Json doc = read_json(path);
    if (!doc.is_object()) fail(path, "is not a JSON object");
    Capability c;
    c.file = path;
    c.identifier = string_member(doc, "identifier", path);
    const std::string where = path + " (capability " + named(c.identifier) + ")";
    c.windows = string_list(doc, "windows", where, false);
    c.webviews = string_list(doc, "webviews", where, false);
    if (c.windows.empty() && c.webviews.empty()) fail(where, "names no window and no web view");
    c.local = doc.value("local", true);
    if (doc.contains("remote")) c.remote_urls = string_list(doc.at("remote"), "urls", where, true);
    c.permissions = string_list(doc, "permissions", where, true);
    return c;
}

class Resolver {
public:
    explicit Resolver(std::map<std::string, PluginManifest>& manifests) : manifests_(manifests) {}

    // Checks every reference held by the vocabulary, used or not.
    void check_vocabulary() {
        for (auto& [key, m] : manifests_) {
            const std::string where = m.file + " (manifest " + named(key) + ")";
            for (const std::string& r : m.default_set.references)
                target(r, key, where);
            for (auto& [id, s] : m.sets)
                for (const std::string& r : s.references)
                    target(r, key, where + ", set " + named(id));
        }
    }

    // Expands references into permissions, in first-seen order and without repeats.
    std::vector<std::pair<const PluginManifest*, const Permission*>>
    expand(const std::vector<std::string>& references, const std::string& where) {
        std::vector<std::pair<const PluginManifest*, const Permission*>> out;
        std::set<std::string> seen;
        std::vector<std::string> active;
        for (const std::string& r : references)
            expand_one(r, "", where, out, seen, active);
        return out;
    }

private:
    struct Target {
        const PluginManifest* manifest;
        const Permission* permission; // null for a set
        const PermissionSet* set;
        std::string name; // "<key>:<id>"
    };

    Target target(const std::string& reference, const std::string& own_key,
                  const std::string& where) {
        std::string key = own_key, id = reference;
        if (const auto colon = reference.rfind(':'); colon != std::string::npos) {
            key = reference.substr(0, colon);
            id = reference.substr(colon + 1);
        }
        if (key.empty()) fail(where, "reference " + named(reference) + " names no manifest");
        const auto m = manifests_.find(key);
        if (m == manifests_.end())
            fail(where, "unknown manifest " + named(key) + " in reference " + named(reference));
        const std::string name = key + ":" + id;
        if (id == "default") return {&m->second, nullptr, &m->second.default_set, name};
        if (const auto p = m->second.permissions.find(id); p != m->second.permissions.end())
            return {&m->second, &p->second, nullptr, name};
        if (const auto s = m->second.sets.find(id); s != m->second.sets.end())
            return {&m->second, nullptr, &s->second, name};
        fail(where, "unknown permission or set " + named(name) + " (manifest " + named(key) +
                        " has no " + named(id) + ")");
    }

    void expand_one(const std::string& reference, const std::string& own_key,
                    const std::string& where,
                    std::vector<std::pair<const PluginManifest*, const Permission*>>& out,
                    std::set<std::string>& seen, std::vector<std::string>& active) {
        const Target t = target(reference, own_key, where);
        if (t.permission) {
            if (seen.insert(t.name).second) out.emplace_back(t.manifest, t.permission);
            return;
        }
        for (const std::string& a : active)
            if (a == t.name) fail(where, "permission set " + named(t.name) + " includes itself");
        active.push_back(t.name);
        for (const std::string& r : t.set->references)
            expand_one(r, t.manifest->key, where + ", via " + named(t.name), out, seen, active);
        active.pop_back();
    }

    std::map<std::string, PluginManifest>& manifests_;
};

std::string plugin_name(std::string_view key) {
    constexpr std::string_view core = "core:";
    if (key.starts_with(core)) key.remove_prefix(core.size());
    return std::string(key);
}

ResolvedTable resolve(std::map<std::string, PluginManifest>& manifests, const Capability& cap) {
    Resolver resolver(manifests);
    resolver.check_vocabulary();
    const auto permissions =
        resolver.expand(cap.permissions, cap.file + " (capability " + named(cap.identifier) + ")");

    std::vector<Grant> contexts;
    if (cap.local) contexts.push_back({true, "", cap.windows, cap.webviews});
    for (const std::string& url : cap.remote_urls) {
        if (url.empty()) fail(cap.file, "empty remote URL pattern");
        contexts.push_back({false, url, cap.windows, cap.webviews});
    }
    if (contexts.empty()) fail(cap.file, "grants to no origin");

    ResolvedTable table;
    table.remote_patterns = cap.remote_urls;
    auto grant_all = [&](std::map<std::string, std::vector<Grant>>& into, const PluginManifest& m,
                         const std::vector<std::string>& commands) {
        for (const std::string& c : commands) {
            auto& grants = into["plugin:" + plugin_name(m.key) + "|" + c];
            if (grants.empty()) grants = contexts; // one capability: a second mention adds nothing
        }
    };
    for (const auto& [m, p] : permissions) {
        grant_all(table.allowed, *m, p->allow);
        grant_all(table.denied, *m, p->deny);
        if (p->scope_allow || p->scope_deny) {
            if (!p->allow.empty() || !p->deny.empty())
                fail(m->file, "permission " + named(m->key + ":" + p->identifier) +
                                  " carries both commands and a scope; command scopes are not "
                                  "supported by this table");
            Scope& s = table.global_scopes[m->key];
            if (p->scope_allow)
                s.allow.insert(s.allow.end(), p->scope_allow->begin(), p->scope_allow->end());
            if (p->scope_deny)
                s.deny.insert(s.deny.end(), p->scope_deny->begin(), p->scope_deny->end());
        }
    }
    return table;
}

// ---- C++ emission ----------------------------------------------------------------------------

std::string literal(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", c); // octal: never swallows a following digit
            out += buf;
        }
    }
    return out + "\"";
}

std::string json_expression(const Json& v) {
    switch (v.type()) {
    case Json::value_t::null:
        return "frond::Json(nullptr)";
    case Json::value_t::boolean:
        return v.get<bool>() ? "frond::Json(true)" : "frond::Json(false)";
    case Json::value_t::number_integer:
        return "frond::Json(std::int64_t{" + std::to_string(v.get<std::int64_t>()) + "})";
    case Json::value_t::number_unsigned:
        return "frond::Json(std::uint64_t{" + std::to_string(v.get<std::uint64_t>()) + "u})";
    case Json::value_t::number_float: {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.17g", v.get<double>());
        return std::string("frond::Json(double{") + buf + "})";
    }
    case Json::value_t::string: {
        const auto& s = v.get_ref<const std::string&>();
        return "frond::Json(std::string(" + literal(s) + ", " + std::to_string(s.size()) + "))";
    }
    case Json::value_t::array: {
        std::string out = "frond::Json(frond::Json::array_t{";
        for (const Json& e : v)
            out += json_expression(e) + ", ";
        return out + "})";
    }
    case Json::value_t::object: {
        std::string out = "frond::Json(frond::Json::object_t{";
        for (const auto& [k, e] : v.items())
            out += "{" + literal(k) + ", " + json_expression(e) + "}, ";
        return out + "})";
    }
    default:
        throw DataError("a scope entry holds a JSON value that cannot be emitted");
    }
}

class Emitter {
public:
    std::string string_array(const std::vector<std::string>& items) {
        if (items.empty()) return "{}";
        std::string body;
        for (const std::string& s : items)
            body += literal(s) + ", ";
        return array("std::string_view", body, arrays_);
    }

    std::string grant_array(const std::vector<Grant>& grants) {
        std::string body;
        for (const Grant& g : grants) {
            body += "{frond::acl::OriginKind::";
            body += g.local ? "Local, {}, " : "Remote, " + literal(g.remote_pattern) + ", ";
            body +=
                string_array(g.windows) + ", " + string_array(g.webviews) + ", std::nullopt},\n";
        }
        return array("frond::acl::GrantData", body, arrays_);
    }

    std::string json_texts(const std::optional<std::vector<Json>>& list) {
        if (!list) return "std::nullopt";
        std::vector<std::string> texts;
        for (const Json& j : *list)
            texts.push_back(j.dump());
        return "std::span<const std::string_view>(" + string_array(texts) + ")";
    }

    std::string emit_scope_function(const Scope& scope) {
        const std::string name = "build_scope_" + std::to_string(functions_count_++);
        functions_ += "frond::Scope " + name + "() {\n    frond::Scope s;\n";
        for (const Json& j : scope.allow)
            functions_ += "    s.allow.push_back(" + json_expression(j) + ");\n";
        for (const Json& j : scope.deny)
            functions_ += "    s.deny.push_back(" + json_expression(j) + ");\n";
        functions_ += "    return s;\n}\n\n";
        return name;
    }

    std::string arrays() const { return arrays_; }
    std::string functions() const { return functions_; }
    std::string& extra() { return extra_; }

private:
    // Identical arrays are written once and shared.
    std::string array(const std::string& type, const std::string& body, std::string& into) {
        const std::string key = type + "|" + body;
        if (const auto it = names_.find(key); it != names_.end()) return it->second;
        const std::string name = "a" + std::to_string(names_.size());
        into += "constexpr " + type + " " + name + "[] = {" + body + "};\n";
        names_.emplace(key, name);
        return name;
    }

    std::map<std::string, std::string> names_;
    std::string arrays_;
    std::string functions_;
    std::string extra_;
    int functions_count_ = 0;
};

std::string emit(const std::map<std::string, PluginManifest>& manifests, const ResolvedTable& t,
                 const std::string& ns, const std::vector<std::string>& inputs) {
    Emitter e;
    int counter = 0;

    auto set_expr = [&](const PermissionSet& s) {
        return "{" + literal(s.identifier) + ", " + literal(s.description) + ", " +
               e.string_array(s.references) + "}";
    };

    std::string manifests_body;
    for (const auto& [key, m] : manifests) {
        std::string perms;
        for (const auto& [id, p] : m.permissions)
            perms += "{" + literal(id) + ", " + e.string_array(p.allow) + ", " +
                     e.string_array(p.deny) + ", " + e.json_texts(p.scope_allow) + ", " +
                     e.json_texts(p.scope_deny) + "},\n";
        std::string perms_name = "std::span<const frond::acl::PermissionData>{}";
        if (!perms.empty()) {
            perms_name = "permissions_" + std::to_string(counter++);
            e.extra() +=
                "constexpr frond::acl::PermissionData " + perms_name + "[] = {\n" + perms + "};\n";
        }
        std::string sets;
        for (const auto& [id, s] : m.sets)
            sets += set_expr(s) + ",\n";
        std::string sets_name = "std::span<const frond::acl::PermissionSetData>{}";
        if (!sets.empty()) {
            sets_name = "sets_" + std::to_string(counter++);
            e.extra() +=
                "constexpr frond::acl::PermissionSetData " + sets_name + "[] = {\n" + sets + "};\n";
        }
        const std::string schema =
            m.global_scope_schema
                ? "std::string_view(" + literal(m.global_scope_schema->dump()) + ")"
                : "std::nullopt";
        manifests_body += "{" + literal(key) + ", " + set_expr(m.default_set) + ", " + perms_name +
                          ", " + sets_name + ", " + schema + "},\n";
    }

    auto command_table = [&](const std::map<std::string, std::vector<Grant>>& from) {
        std::string body;
        for (const auto& [name, grants] : from)
            body += "{" + literal(name) + ", " + e.grant_array(grants) + "},\n";
        return body;
    };
    const std::string allowed = command_table(t.allowed);
    const std::string denied = command_table(t.denied);

    std::string globals;
    for (const auto& [key, scope] : t.global_scopes)
        globals += "{" + literal(key) + ", &" + e.emit_scope_function(scope) + "},\n";

    auto span_of = [](const std::string& type, const std::string& name, const std::string& body) {
        if (body.empty()) return "constexpr std::span<const " + type + "> " + name + "{};\n";
        return "constexpr " + type + " " + name + "[] = {\n" + body + "};\n";
    };

    std::string out;
    out += "// Generated by tools/acl-gen from:\n";
    for (const std::string& in : inputs)
        out += "//   " + in + "\n";
    out += "// Do not edit: change the data files instead.\n\n";
    out += "#include \"manifest/generated_access.h\"\n\n#include <cstdint>\n#include <optional>\n"
           "#include <span>\n#include <string>\n#include <string_view>\n\n"
           "#include \"manifest/access_table.h\"\n\nnamespace {\n\n";
    out += e.arrays() + "\n" + e.extra() + "\n";
    out += span_of("frond::acl::PluginManifestData", "manifests", manifests_body);
    out += span_of("frond::acl::CommandGrantsData", "allowed", allowed);
    out += span_of("frond::acl::CommandGrantsData", "denied", denied);
    out += "constexpr std::span<const frond::acl::ScopeData> command_scopes{};\n\n";
    out += e.functions();
    out += span_of("frond::acl::GlobalScopeData", "global_scopes", globals);
    std::string patterns;
    for (const std::string& p : t.remote_patterns)
        patterns += literal(p) + ",\n";
    out += span_of("std::string_view", "remote_patterns", patterns);
    out += "\nconstexpr frond::acl::AccessTableData table{manifests, allowed, denied, "
           "command_scopes,\n"
           "                                           global_scopes, remote_patterns, false};\n\n"
           "} // namespace\n\nnamespace " +
           ns +
           " {\n\nconst frond::acl::AccessTableData& access_table_data() { return table; }\n\n} // "
           "namespace " +
           ns + "\n";
    return out;
}

int run(int argc, char** argv) {
    std::string capability_path, out_path, ns = "vorlan::generated";
    std::vector<std::string> vocabulary;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw DataError("option " + arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--capability")
            capability_path = value();
        else if (arg == "--out")
            out_path = value();
        else if (arg == "--namespace")
            ns = value();
        else
            vocabulary.push_back(arg);
    }
    if (capability_path.empty() || out_path.empty() || vocabulary.empty())
        throw DataError("usage: acl-gen --capability <file> --out <file.cpp> [--namespace <ns>] "
                        "<vocabulary.json>...");

    std::map<std::string, PluginManifest> manifests;
    for (const std::string& path : vocabulary) {
        PluginManifest m = load_manifest(path);
        const std::string key = m.key;
        if (const auto it = manifests.find(key); it != manifests.end())
            fail(path, "manifest " + named(key) + " is already defined in " + it->second.file);
        manifests.emplace(key, std::move(m));
    }
    const Capability capability = load_capability(capability_path);
    const ResolvedTable table = resolve(manifests, capability);

    std::vector<std::string> inputs{capability_path};
    inputs.insert(inputs.end(), vocabulary.begin(), vocabulary.end());
    const std::string text = emit(manifests, table, ns, inputs);

    std::ofstream out(out_path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) fail(out_path, "cannot be written");
    std::size_t permission_count = 0;
    for (const auto& [key, m] : manifests)
        permission_count += m.permissions.size();
    std::cout << "acl-gen: " << manifests.size() << " manifests, " << permission_count
              << " permissions, " << table.allowed.size() << " granted commands, "
              << table.denied.size() << " denied commands\n";
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "acl-gen: error: " << e.what() << "\n";
        return 1;
    }
}
