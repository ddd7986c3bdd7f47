#include "session/credstore_secretservice.h"

#include <functional>
#include <memory>

#include <libsecret/secret.h>

#include "base/context.h"

namespace session {

namespace {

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

base::Error keyringError(const GError* err) {
    return base::Error::make(std::string("Schlüsselbund: ") + err->message);
}

base::Error timeoutError() {
    return base::Error::wrap("Schlüsselbund: ", base::ErrDeadlineExceeded);
}

// What one asynchronous call leaves behind for the waiting thread.
struct Pending {
    GAsyncResult* result = nullptr;
    bool expired = false;
};

void onFinished(GObject*, GAsyncResult* result, gpointer data) {
    static_cast<Pending*>(data)->result = G_ASYNC_RESULT(g_object_ref(result));
}

gboolean onExpired(gpointer data) {
    static_cast<Pending*>(data)->expired = true;
    return G_SOURCE_REMOVE;
}

using Start = std::function<void(GCancellable*, GAsyncReadyCallback, gpointer)>;
using Finish = std::function<base::Error(GAsyncResult*, GError**)>;

// Runs one asynchronous libsecret call to its end, at most `limit` long. The call's events are
// dispatched on a private main context pushed for this thread, so nothing else runs meanwhile
// (the UI thread may be inside its own event loop) and worker threads need no loop of their own.
// A locked keyring may put up an unlock prompt and a hung daemon answers only after D-Bus's own
// time-out, which is why the synchronous calls are not used.
base::Error callBounded(std::chrono::milliseconds limit, const Start& start, const Finish& finish) {
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    GCancellable* cancellable = g_cancellable_new();

    // On the heap: if the call never reports back, a late callback must not touch a dead frame.
    auto* pending = new Pending;
    start(cancellable, onFinished, pending);

    auto waitUntilDoneOr = [&](std::chrono::milliseconds wait) {
        pending->expired = false;
        GSource* timer = g_timeout_source_new(static_cast<guint>(wait.count()));
        g_source_set_callback(timer, onExpired, pending, nullptr);
        g_source_attach(timer, context);
        while (!pending->result && !pending->expired) g_main_context_iteration(context, TRUE);
        g_source_destroy(timer);
        g_source_unref(timer);
    };
    waitUntilDoneOr(limit);
    const bool timedOut = !pending->result;
    if (timedOut) {
        // A cancelled call reports back at once; give it a moment so nothing stays in flight.
        g_cancellable_cancel(cancellable);
        waitUntilDoneOr(std::chrono::milliseconds(1000));
    }

    base::Error err;
    if (pending->result) {
        GError* gerr = nullptr;
        err = finish(pending->result, &gerr);
        if (gerr) {
            err = timedOut && g_error_matches(gerr, G_IO_ERROR, G_IO_ERROR_CANCELLED)
                      ? timeoutError()
                      : keyringError(gerr);
            g_error_free(gerr);
        }
        g_object_unref(pending->result);
        delete pending;
    } else {
        // Still in flight: the call keeps a pointer to the record, so it stays allocated. Nothing
        // iterates the context any more, so this costs a few bytes and nothing else.
        err = timeoutError();
    }

    g_object_unref(cancellable);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    return err;
}

}  // namespace

base::Result<std::string> SecretServiceStore::get(const std::string& service,
                                                  const std::string& user) {
    Attributes attrs = attributesFor(service, user);
    std::string secret;
    base::Error err = callBounded(
        limit_,
        [&](GCancellable* c, GAsyncReadyCallback cb, gpointer data) {
            secret_password_lookupv(tokenSchema(), attrs.get(), c, cb, data);
        },
        [&](GAsyncResult* result, GError** gerr) -> base::Error {
            SecretValue* value = secret_password_lookup_binary_finish(result, gerr);
            if (!value) return *gerr ? base::Error() : ErrNotFound;
            gsize length = 0;
            const gchar* bytes = secret_value_get(value, &length);
            secret.assign(bytes, length);
            secret_value_unref(value);
            return {};
        });
    if (err) return err;
    return secret;
}

base::Error SecretServiceStore::set(const std::string& service, const std::string& user,
                                    const std::string& secret) {
    if (base::Error err = checkSetLimits(service, secret)) return err;
    Attributes attrs = attributesFor(service, user);
    const std::string label = "tidewillow: " + user;
    SecretValue* value =
        secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain");
    base::Error err = callBounded(
        limit_,
        [&](GCancellable* c, GAsyncReadyCallback cb, gpointer data) {
            secret_password_storev_binary(tokenSchema(), attrs.get(), SECRET_COLLECTION_DEFAULT,
                                          label.c_str(), value, c, cb, data);
        },
        [](GAsyncResult* result, GError** gerr) -> base::Error {
            secret_password_store_finish(result, gerr);
            return {};
        });
    secret_value_unref(value);
    return err;
}

base::Error SecretServiceStore::remove(const std::string& service, const std::string& user) {
    Attributes attrs = attributesFor(service, user);
    return callBounded(
        limit_,
        [&](GCancellable* c, GAsyncReadyCallback cb, gpointer data) {
            secret_password_clearv(tokenSchema(), attrs.get(), c, cb, data);
        },
        [](GAsyncResult* result, GError** gerr) -> base::Error {
            const bool removed = secret_password_clear_finish(result, gerr);
            return removed || *gerr ? base::Error() : ErrNotFound;
        });
}

}  // namespace session
