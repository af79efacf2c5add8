/*
 * Builds the script bridge for the GTK shell and connects it to WebKit's two transports.
 * install_bridge creates the listener registry, the app handle and the router (with the access
 * table's policy, or one that refuses every call). It then registers the built-in and application
 * plug-ins with their page scripts, and hands one heap-allocated Private to both the `ipc` URI
 * scheme handler and the relay's script-message handler. Each handler turns what WebKit gives it
 * into a bridge request or envelope and passes it to the router with a callback. The callback may
 * run on any thread, so it posts the answer to the main thread, where the held WebKit object is
 * answered and its reference dropped. A benchmark scheme and two message handlers are added only
 * when the environment asks for them.
 */
#include "shell/gtk/bridge_gtk.h"

#include "bridge/access.h"
#include "bridge/events/event_plugin.h"
#include "bridge/names.h"
#include "bridge/page_scripts.h"
#include "bridge/transports.h"
#include "shell/commands/commands.h"
#include "shell/gtk/app_handle_gtk.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/state.h"

#include <cstdlib>
#include <cstring>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

namespace frond::gtk {

// What the GTK callbacks reach: the application and its bridge. Lives as long as the web context
// (the scheme handler's user data) and the content manager's signal connection; both belong to
// the application, which lives for the rest of the process.
struct Bridge::Private {
    // Used to find which window's web view sent a call. It is a raw pointer that stays valid
    // because the application outlives both handlers.
    App::State* app = nullptr;
    // Gives the handlers the router, through Bridge::router().
    Bridge* bridge = nullptr;
    // Replies are made in a context of our own: the context of a received message's value does
    // not outlive the signal.
    GObjectPtr<JSCContext> reply_context;
};

namespace {

constexpr std::string_view ipc_scheme_name = bridge::ipc_scheme;

// Without an access table every call that the decision binds is refused.
bridge::AccessPolicy refuse_all_policy() {
    // Origins are still resolved from the URL. The decision ignores its arguments and answers
    // NoMatchingContext for every call.
    return bridge::AccessPolicy{
        [](std::string_view url) { return frond::caller_origin(url); },
        [](std::string_view, std::string_view, std::string_view,
           const CallerOrigin&) -> std::expected<GrantList, AccessRefused> {
            return std::unexpected(AccessRefused::NoMatchingContext);
        },
        false,
    };
}

// A GObject reference handed from thread to thread: the last owner releases it on the main thread,
// where WebKit objects live.
template <class T> class MainThreadRef {
public:
    // Takes its own reference, so the object outlives the signal handler that received it. The
    // application is held weakly, so this holder never keeps it alive.
    MainThreadRef(App::State& app, T* object) : app_(app.weak_self), object_(object) {
        g_object_ref(object_);
    }
    MainThreadRef(const MainThreadRef&) = delete;
    MainThreadRef& operator=(const MainThreadRef&) = delete;
    ~MainThreadRef() { release(); }

    [[nodiscard]] T* get() const { return object_; }

    // Idempotent: the exchange clears the pointer, so the destructor's call after an explicit
    // release does nothing. On the main thread the unref happens at once; elsewhere it is posted
    // there.
    void release() {
        T* object = std::exchange(object_, nullptr);
        if (object == nullptr) return;
        if (g_main_context_is_owner(g_main_context_default())) {
            g_object_unref(object);
        } else if (auto app = app_.lock()) {
            App(app).post_to_main([object]() { g_object_unref(object); });
        }
    }

private:
    std::weak_ptr<App::State> app_;
    T* object_;
};

// ---- Request transport: ipc://localhost/<command> ----------------------------------------------

Window::State* window_of_view(App::State& app, WebKitWebView* view) {
    // A linear search over the windows. A null view never matches, so a request without a web view
    // maps to no window and is served as Gone.
    for (const auto& window : app.windows) {
        if (window->view == view && view != nullptr) return window.get();
    }
    return nullptr;
}

// Reads in chunks: the first chunk is the Content-Length, or 64 KiB when that is 0. For example,
// with a length of 100, the first read fills 100 bytes. Because that is not a short read, the
// chunk becomes 64 KiB, the next read returns 0 and ends the loop, and the body is resized to 100.
Bytes read_body(WebKitURISchemeRequest* request, std::size_t expected_size) {
    Bytes body;
    GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
    if (stream == nullptr) return body;
    std::size_t chunk = expected_size > 0 ? expected_size : 64 * 1024;
    std::size_t used = 0;
    for (;;) {
        body.resize(used + chunk);
        gsize read = 0;
        // On a read error, the bytes read before it are kept and reading stops, so the body comes
        // back shorter rather than as an error.
        if (!g_input_stream_read_all(stream, body.data() + used, chunk, &read, nullptr, nullptr)) {
            used += read;
            break;
        }
        used += read;
        // A read shorter than the buffer means the stream has ended.
        if (read < chunk) break;
        chunk = std::max<std::size_t>(chunk, 64 * 1024);
    }
    body.resize(used);
    g_object_unref(stream);
    return body;
}

bridge::HttpRequest http_request_of(WebKitURISchemeRequest* request) {
    bridge::HttpRequest http;
    if (const char* method = webkit_uri_scheme_request_get_http_method(request))
        http.method = method;
    // The path as the request carries it, still percent-encoded: the URI's own path.
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    std::string_view rest = uri ? uri : "";
    if (const auto colon = rest.find("://"); colon != std::string_view::npos) {
        rest.remove_prefix(colon + 3);
        const auto slash = rest.find('/');
        rest = slash == std::string_view::npos ? std::string_view("/") : rest.substr(slash);
        rest = rest.substr(0, rest.find_first_of("?#"));
    }
    http.path = std::string(rest);

    std::size_t length = 0;
    if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
        soup_message_headers_foreach(
            headers,
            [](const char* name, const char* value, gpointer data) {
                static_cast<bridge::HeaderList*>(data)->emplace_back(name, value);
            },
            &http.headers);
        // When this is 0, read_body falls back to 64 KiB chunks.
        length = static_cast<std::size_t>(soup_message_headers_get_content_length(headers));
    }
    http.body = read_body(request, length);
    return http;
}

void finish_with_response(WebKitURISchemeRequest* request, bridge::HttpResponse response) {
    // The body moves into the stream: no copy, whatever its size.
    auto* body = new Bytes(std::move(response.body));
    GBytes* bytes = g_bytes_new_with_free_func(
        body->data(), body->size(), [](gpointer data) { delete static_cast<Bytes*>(data); }, body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* answer =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    // The memory stream holds its own reference to the bytes, so this one can go.
    g_bytes_unref(bytes);
    webkit_uri_scheme_response_set_status(answer, static_cast<guint>(response.status), nullptr);
    if (!response.content_type.empty())
        webkit_uri_scheme_response_set_content_type(answer, response.content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : response.headers)
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    webkit_uri_scheme_response_set_http_headers(answer, headers); // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, answer);
    g_object_unref(answer);
    g_object_unref(stream);
}

void on_ipc_request(WebKitURISchemeRequest* request, gpointer data) {
    auto& self = *static_cast<Bridge::Private*>(data);
    App::State& app = *self.app;
    // The window's labels are copied into strings, so serving the request does not depend on the
    // window pointer after this handler returns.
    Window::State* window = window_of_view(app, webkit_uri_scheme_request_get_web_view(request));
    const auto presence =
        window != nullptr ? bridge::WebviewPresence::Alive : bridge::WebviewPresence::Gone;
    const std::string window_label = window ? window->label : std::string();
    const std::string webview_label = window ? window->webview_label : std::string();

    // Keeps the request alive until it is answered, which may be long after this handler returns.
    // It is shared because the router may copy the callback.
    auto held = std::make_shared<MainThreadRef<WebKitURISchemeRequest>>(app, request);
    auto app_ref = app.weak_self;
    const bridge::Outcome outcome = bridge::serve_request(
        self.bridge->router(), http_request_of(request), presence, window_label, webview_label,
        [held, app_ref](bridge::HttpResponse response) {
            auto app = app_ref.lock();
            // If the application is already gone, the answer is discarded. `held` is then released
            // when the last copy of the callback goes.
            if (!app) return;
            // The response is moved into a shared_ptr because post_to_main takes a std::function,
            // which needs a copyable lambda.
            auto shared = std::make_shared<bridge::HttpResponse>(std::move(response));
            App(app).post_to_main([held, shared]() {
                finish_with_response(held->get(), std::move(*shared));
                // Releases the request right after finishing it, on the main thread, instead of
                // waiting for the last copy of the closure to be destroyed.
                held->release();
            });
        });
    // All other outcomes are answered through the callback.
    if (outcome == bridge::Outcome::Dropped) {
        // A call with a wrong invoke key gets no answer. The request itself is not left open for
        // the life of the page (a page could pile them up): it ends as a failed load, which the
        // caller's fetch sees as a network error, with no body and no answer of the bridge.
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, "");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
    }
}

// ---- Message transport: the relay's script messages ---------------------------------------------

void return_text(WebKitScriptMessageReply* reply, JSCContext* context, const std::string& text) {
    // The string is made in the bridge's own reply context, which outlives the signal.
    JSCValue* value = jsc_value_new_string(context, text.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer data) {
    auto& self = *static_cast<Bridge::Private*>(data);
    App::State& app = *self.app;
    // Returning TRUE claims the message even though it is not answered here.
    if (!jsc_value_is_string(value)) return TRUE; // the relay posts text only; nothing to answer
    gchar* text = jsc_value_to_string(value);
    const std::string envelope = text ? text : "";
    g_free(text);

    // See bridge_gtk.h: the first window's web view.
    std::string window_label;
    std::string webview_label;
    // The first window that has a web view, in window order. A window without a view is skipped.
    for (const auto& window : app.windows) {
        if (window->view != nullptr) {
            window_label = window->label;
            webview_label = window->webview_label;
            break;
        }
    }

    // The reply stays open until the answer comes (or the call is dropped); its last reference is
    // released on the main thread.
    struct Held {
        // Takes its own reference on the reply. The context is not referenced: it is the Private's
        // reply_context, which lives as long as the handlers.
        Held(std::weak_ptr<App::State> a, WebKitScriptMessageReply* r, JSCContext* c)
            : app(std::move(a)), reply(webkit_script_message_reply_ref(r)), context(c) {}
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;
        std::weak_ptr<App::State> app;
        WebKitScriptMessageReply* reply;
        JSCContext* context;
        ~Held() {
            // The reply pointer is captured by value because the Held object is gone by the time a
            // posted task runs.
            auto release = [reply = reply]() { webkit_script_message_reply_unref(reply); };
            if (g_main_context_is_owner(g_main_context_default())) {
                release();
            } else if (auto state = app.lock()) {
                App(state).post_to_main(release);
            }
        }
    };
    auto held = std::make_shared<Held>(app.weak_self, reply, self.reply_context.get());
    auto app_ref = app.weak_self;
    (void)bridge::serve_message(self.bridge->router(), envelope, window_label, webview_label,
                                bridge::ReplyStyle::ReplyJson, [held, app_ref](std::string answer) {
                                    auto app = app_ref.lock();
                                    if (!app) return;
                                    // `held` is copied into the task, so the reply stays
                                    // referenced until the answer has been returned on the main
                                    // thread.
                                    App(app).post_to_main([held, answer = std::move(answer)]() {
                                        return_text(held->reply, held->context, answer);
                                    });
                                });
    // A dropped call (wrong invoke key) releases the reply unanswered: the relay's promise then
    // rejects, and the relay ignores it.
    return TRUE;
}

// ---- Diagnostic ceiling for the bridge benchmark ------------------------------------------------

void install_bench_ceiling(App::State& app) {
    const char* flag = std::getenv(bench_ceiling_variable);
    // Only the exact value "1" turns the benchmark on. Any other value, and an unset variable,
    // leave it off.
    if (flag == nullptr || std::strcmp(flag, "1") != 0) return;
    WebKitWebContext* context = app.web_context.get();
    webkit_web_context_register_uri_scheme(
        context, "bench",
        [](WebKitURISchemeRequest* request, gpointer) {
            // The request body is read whole, as the bridge reads it. /bytes/<n> answers n zero
            // bytes; anything else the constant.
            (void)read_body(request, 0);
            static constexpr std::string_view constant = "\"0.1.2\"";
            std::string_view path = webkit_uri_scheme_request_get_path(request);
            GBytes* body = nullptr;
            const char* type = "application/json";
            if (path.starts_with("/bytes/")) {
                // The size is parsed as decimal from after "/bytes/": "/bytes/1024" gives 1024
                // zeroed bytes, and g_bytes_new_take takes ownership of the allocation.
                const auto size = std::strtoull(path.substr(7).data(), nullptr, 10);
                body = g_bytes_new_take(g_malloc0(size), size);
                type = "application/octet-stream";
            } else {
                // The constant has static storage, so its bytes are used without a copy.
                body = g_bytes_new_static(constant.data(), constant.size());
            }
            GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
            WebKitURISchemeResponse* response =
                webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
            g_bytes_unref(body);
            SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
            soup_message_headers_append(headers, "Content-Type", type);
            // The wildcard lets a page of any origin read the answer.
            soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
            webkit_uri_scheme_response_set_http_headers(response, headers);
            webkit_uri_scheme_request_finish_with_response(request, response);
            g_object_unref(response);
            g_object_unref(stream);
        },
        nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    // Like the `ipc` scheme below, `bench` is marked secure and CORS-enabled so that pages can
    // fetch from it.
    webkit_security_manager_register_uri_scheme_as_secure(security, "bench");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "bench");

    WebKitUserContentManager* manager = app.content_manager.get();
    // benchEcho: answered by evaluating window.__benchEcho(<text>) in the web view.
    webkit_user_content_manager_register_script_message_handler(manager, "benchEcho");
    g_signal_connect(
        manager, "script-message-received::benchEcho",
        G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
            // The user data is the application passed at connect time.
            auto& app = *static_cast<App::State*>(data);
            JSCValue* value = webkit_javascript_result_get_js_value(result);
            // Serialised with no indentation. A null result becomes the argument "null".
            gchar* json = jsc_value_to_json(value, 0);
            const std::string script =
                std::string("window.__benchEcho(") + (json ? json : "null") + ")";
            g_free(json);
            // Evaluates the script in the first window that has a web view, as on_message does.
            for (const auto& window : app.windows) {
                if (window->view == nullptr) continue;
                webkit_web_view_evaluate_javascript(window->view, script.data(),
                                                    static_cast<gssize>(script.size()), nullptr,
                                                    nullptr, nullptr, nullptr, nullptr);
                break;
            }
        }),
        &app);
    // benchReply: answered through the message's own reply, as the bridge's relay is.
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, "benchReply",
                                                                           nullptr);
    g_signal_connect(manager, "script-message-with-reply-received::benchReply",
                     G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value,
                                    WebKitScriptMessageReply* reply, gpointer) -> gboolean {
                         // Answers with the very value that was received.
                         webkit_script_message_reply_return_value(reply, value);
                         return TRUE;
                     }),
                     nullptr);
}

// A null world means the page's own world; any other name means that named world. Either way the
// script is injected into every frame at document start.
void add_script(WebKitUserContentManager* manager, const std::string& source, const char* world) {
    WebKitUserScript* script =
        world == nullptr
            ? webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr)
            : webkit_user_script_new_for_world(
                  source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                  WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
}

} // namespace

Bridge::~Bridge() = default;

std::expected<std::shared_ptr<Bridge>, std::string> install_bridge(App::State& app,
                                                                   std::string invoke_key) {
    // The constructor is private, which make_shared cannot reach, so the object is built with new.
    auto result = std::shared_ptr<Bridge>(new Bridge());
    Bridge& self = *result;
    self.listeners_ = std::make_shared<events::ListenerRegistry>();
    // The handle and the event plug-in share this one registry, so events emitted through the
    // handle reach the listeners the plug-in records.
    self.handle_ = std::make_shared<GtkAppHandle>(app.weak_self, self.listeners_);

    const Context& context = app.context;
    self.router_ = std::make_unique<bridge::Router>(bridge::RouterOptions{
        invoke_key,
        context.access_table ? bridge::access_policy(*context.access_table) : refuse_all_policy(),
        self.handle_,
        4,
        {},
    });

    // The plug-ins, in registration order.
    const commands::AppInfo info{context.product_name, context.version, context.identifier};
    std::vector<Plugin> plugins;
    // The order of push_back is the registration order given in bridge_gtk.h. The application's
    // plug-ins always come after the built-in groups.
    plugins.push_back(commands::path_plugin(context.identifier));
    plugins.push_back(events::make_event_plugin(self.listeners_));
    plugins.push_back(commands::window_plugin());
    plugins.push_back(commands::webview_plugin());
    plugins.push_back(commands::app_plugin(info));
    plugins.push_back(commands::resources_plugin());
    plugins.push_back(commands::image_plugin());
    plugins.push_back(commands::menu_plugin());
    plugins.push_back(bridge::channel_plugin(self.router_->channels()));
    for (const Plugin& plugin : app.plugins)
        plugins.push_back(plugin);

    // Page scripts: the bridge's own first, then each plug-in's.
    WebKitUserContentManager* manager = app.content_manager.get();
    // A named string gives the world name a null-terminated c_str for the WebKit calls.
    const std::string relay_world(bridge::relay_world);
    for (const bridge::PageScript& script :
         bridge::bridge_page_scripts({invoke_key, "main", "main"})) {
        // Only scripts marked Relay go into the relay's world; all others go into the page's
        // world.
        add_script(manager, script.source,
                   script.world == bridge::ScriptWorld::Relay ? relay_world.c_str() : nullptr);
    }
    // Each plug-in's scripts are added before the plug-in is moved into the router, because the
    // plug-in is moved-from afterwards.
    for (Plugin& plugin : plugins) {
        for (const std::string& source : plugin.page_scripts)
            add_script(manager, source, nullptr);
        self.router_->register_plugin(std::move(plugin));
    }

    // One object serves as the user data of both handlers. It is registered with no destroy
    // function, so it stays for the life of the process.
    auto* callbacks = new Bridge::Private{&app, &self, GObjectPtr<JSCContext>(jsc_context_new())};

    // Request transport.
    WebKitWebContext* web_context = app.web_context.get();
    const std::string scheme(ipc_scheme_name);
    webkit_web_context_register_uri_scheme(web_context, scheme.c_str(), on_ipc_request, callbacks,
                                           nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());

    // Message transport: the handler lives in the relay's world only.
    const std::string handler(bridge::message_handler);
    // Registered in the relay's world only, so scripts in the page's world cannot post to this
    // handler. If registration fails, the scheme and the page scripts added above stay registered,
    // and only the error is returned.
    if (!webkit_user_content_manager_register_script_message_handler_with_reply(
            manager, handler.c_str(), relay_world.c_str())) {
        return std::unexpected("the script message handler " + handler +
                               " could not be registered");
    }
    // The detailed signal name limits the connection to messages for this one handler.
    const std::string signal = "script-message-with-reply-received::" + handler;
    g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_message), callbacks);

    // Does nothing unless the benchmark variable is exactly "1".
    install_bench_ceiling(app);
    return result;
}

} // namespace frond::gtk
