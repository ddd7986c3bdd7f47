#include "session/credstore_libsecret.h"

#include <algorithm>
#include <functional>
#include <memory>

#include <libsecret/secret.h>

namespace session::libsecret {

namespace {

using keyringwire::Answer;
using keyringwire::Status;

// Matched by attributes only, not by schema name, so entries that other tools stored under the
// same service and user name are found and replaced as well.
const SecretSchema* tokenSchema() {
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = "org.freedesktop.Secret.Generic";
        s.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"username", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &schema;
}

using Attributes = std::unique_ptr<GHashTable, decltype(&g_hash_table_unref)>;

// Borrows the strings: they must outlive the table.
Attributes attributesFor(const std::string& service, const std::string& user) {
    Attributes attrs(g_hash_table_new(g_str_hash, g_str_equal), &g_hash_table_unref);
    g_hash_table_insert(attrs.get(), const_cast<char*>("service"),
                        const_cast<char*>(service.c_str()));
    g_hash_table_insert(attrs.get(), const_cast<char*>("username"),
                        const_cast<char*>(user.c_str()));
    return attrs;
}

// Nothing on the session bus owns the Secret Service name and nothing can be started for it:
// no keyring is installed (or its service is not set up), which the user can change.
bool noSecretService(const GError* err) {
    if (err->domain != G_DBUS_ERROR) return false;
    switch (err->code) {
        case G_DBUS_ERROR_SERVICE_UNKNOWN:
        case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
        case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
        case G_DBUS_ERROR_SPAWN_SERVICE_INVALID:
        case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
        case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
        case G_DBUS_ERROR_SPAWN_FAILED:
            return true;
        default:
            return false;
    }
}

Answer failed(StoreFailure::Kind kind, std::string detail = {}) {
    return Answer{Status::Failed, {}, kind, std::move(detail)};
}

Answer keyringError(const GError* err) {
    return failed(
        noSecretService(err) ? StoreFailure::Kind::KeyringNoService : StoreFailure::Kind::Keyring,
        err->message);
}

// What one asynchronous call leaves behind for the waiting loop.
struct Pending {
    GAsyncResult* result = nullptr;
    bool expired = false;
};

void onFinished(GObject*, GAsyncResult* result, gpointer data) {
    static_cast<Pending*>(data)->result = static_cast<GAsyncResult*>(g_object_ref(result));
}

gboolean onExpired(gpointer data) {
    static_cast<Pending*>(data)->expired = true;
    return G_SOURCE_REMOVE;
}

using Start = std::function<void(GCancellable*, GAsyncReadyCallback, gpointer)>;
using Finish = std::function<Answer(GAsyncResult*, GError**)>;

// Runs one asynchronous libsecret call to its end, at most `limit` long, on a private main
// context. A locked keyring may put up an unlock prompt and a hung daemon answers only after
// D-Bus's own time-out, which is why the synchronous calls are not used. A call still in flight
// at the limit is cancelled and left: the process ends right after its one call.
Answer callBounded(std::chrono::milliseconds limit, const Start& start, const Finish& finish) {
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    GCancellable* cancellable = g_cancellable_new();
    auto* pending = new Pending;
    start(cancellable, onFinished, pending);

    const auto ms = std::clamp<std::chrono::milliseconds::rep>(limit.count(), 0, G_MAXUINT);
    GSource* timer = g_timeout_source_new(static_cast<guint>(ms));
    g_source_set_callback(timer, onExpired, pending, nullptr);
    g_source_attach(timer, context);
    while (!pending->result && !pending->expired) g_main_context_iteration(context, TRUE);
    g_source_destroy(timer);
    g_source_unref(timer);

    if (!pending->result) {
        g_cancellable_cancel(cancellable);
        return failed(StoreFailure::Kind::KeyringTimeout);
    }
    GError* gerr = nullptr;
    Answer answer = finish(pending->result, &gerr);
    if (gerr) {
        answer = keyringError(gerr);
        g_error_free(gerr);
    }
    g_object_unref(pending->result);
    delete pending;
    g_object_unref(cancellable);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    return answer;
}

Answer lookup(const keyringwire::Request& r) {
    Attributes attrs = attributesFor(r.service, r.user);
    return callBounded(
        r.limit,
        [&](GCancellable* c, GAsyncReadyCallback cb, gpointer data) {
            secret_password_lookupv(tokenSchema(), attrs.get(), c, cb, data);
        },
        [](GAsyncResult* result, GError** gerr) {
            SecretValue* value = secret_password_lookup_binary_finish(result, gerr);
            if (!value) return Answer{Status::NotFound, {}, {}, {}};
            gsize length = 0;
            const gchar* bytes = secret_value_get(value, &length);
            Answer found{Status::Ok, std::string(bytes, length), {}, {}};
            secret_value_unref(value);
            return found;
        });
}

Answer store(const keyringwire::Request& r) {
    Attributes attrs = attributesFor(r.service, r.user);
    const std::string label = "tidewillow: " + r.user;
    SecretValue* value =
        secret_value_new(r.secret.data(), static_cast<gssize>(r.secret.size()), "text/plain");
    Answer answer = callBounded(
        r.limit,
        [&](GCancellable* c, GAsyncReadyCallback cb, gpointer data) {
            secret_password_storev_binary(tokenSchema(), attrs.get(), SECRET_COLLECTION_DEFAULT,
                                          label.c_str(), value, c, cb, data);
        },
        [](GAsyncResult* result, GError** gerr) {
            secret_password_store_finish(result, gerr);
            return Answer{};
        });
    secret_value_unref(value);
    return answer;
}

Answer clear(const keyringwire::Request& r) {
    Attributes attrs = attributesFor(r.service, r.user);
    return callBounded(
        r.limit,
        [&](GCancellable* c, GAsyncReadyCallback cb, gpointer data) {
            secret_password_clearv(tokenSchema(), attrs.get(), c, cb, data);
        },
        [](GAsyncResult* result, GError** gerr) {
            const bool removed = secret_password_clear_finish(result, gerr);
            return Answer{removed ? Status::Ok : Status::NotFound, {}, {}, {}};
        });
}

}  // namespace

Answer serve(const keyringwire::Request& request) {
    switch (request.op) {
        case keyringwire::Op::Get:
            return lookup(request);
        case keyringwire::Op::Set:
            return store(request);
        case keyringwire::Op::Remove:
            return clear(request);
    }
    return failed(StoreFailure::Kind::Keyring, "unknown request");
}

}  // namespace session::libsecret
