#include "session/credstore_secretservice.h"

#include <dlfcn.h>

#include <functional>
#include <memory>
#include <type_traits>

#include <libsecret/secret.h>

#include "base/context.h"

namespace session {

namespace {

// The Secret Service client (libsecret with GIO, GObject and libgcrypt) is loaded on first use,
// not at start: the token is read in a worker, so the UI thread does not pay for linking it.
// GLib itself is linked as usual; Qt's event loop needs it anyway.
struct SecretApi {
    decltype(&secret_password_lookupv) lookup;
    decltype(&secret_password_lookup_binary_finish) lookupFinish;
    decltype(&secret_password_storev_binary) store;
    decltype(&secret_password_store_finish) storeFinish;
    decltype(&secret_password_clearv) clear;
    decltype(&secret_password_clear_finish) clearFinish;
    decltype(&secret_value_new) valueNew;
    decltype(&secret_value_get) valueGet;
    decltype(&secret_value_unref) valueUnref;
    decltype(&g_cancellable_new) cancellableNew;
    decltype(&g_cancellable_cancel) cancellableCancel;
    decltype(&g_io_error_quark) ioErrorQuark;
    decltype(&g_dbus_error_quark) dbusErrorQuark;
    decltype(&g_object_ref) objectRef;
    decltype(&g_object_unref) objectUnref;
};

constexpr const char* kSecretLibrary = "libsecret-1.so.0";

// Null when the library or one of its functions is missing. Loaded once, never unloaded.
const SecretApi* secretApi() {
    static const SecretApi* const api = []() -> const SecretApi* {
        void* lib = dlopen(kSecretLibrary, RTLD_NOW | RTLD_LOCAL);
        if (!lib) return nullptr;
        bool complete = true;
        auto resolve = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
            complete = complete && fn;
        };
        static SecretApi a{};
        resolve(a.lookup, "secret_password_lookupv");
        resolve(a.lookupFinish, "secret_password_lookup_binary_finish");
        resolve(a.store, "secret_password_storev_binary");
        resolve(a.storeFinish, "secret_password_store_finish");
        resolve(a.clear, "secret_password_clearv");
        resolve(a.clearFinish, "secret_password_clear_finish");
        resolve(a.valueNew, "secret_value_new");
        resolve(a.valueGet, "secret_value_get");
        resolve(a.valueUnref, "secret_value_unref");
        resolve(a.cancellableNew, "g_cancellable_new");
        resolve(a.cancellableCancel, "g_cancellable_cancel");
        resolve(a.ioErrorQuark, "g_io_error_quark");
        resolve(a.dbusErrorQuark, "g_dbus_error_quark");
        resolve(a.objectRef, "g_object_ref");
        resolve(a.objectUnref, "g_object_unref");
        return complete ? &a : nullptr;
    }();
    return api;
}

base::Error missingLibraryError() {
    return base::Error::withPayload(
        std::string("keyring: ") + kSecretLibrary + " not found",
        StoreFailure{StoreFailure::Kind::KeyringMissing, kSecretLibrary, {}, 0});
}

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
    if (err->domain != secretApi()->dbusErrorQuark()) return false;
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

base::Error keyringError(const GError* err) {
    const auto kind =
        noSecretService(err) ? StoreFailure::Kind::KeyringNoService : StoreFailure::Kind::Keyring;
    return base::Error::withPayload(std::string("keyring: ") + err->message,
                                    StoreFailure{kind, err->message, {}, 0});
}

base::Error timeoutError() {
    return base::Error::withPayload("keyring: " + base::ErrDeadlineExceeded.message(),
                                    StoreFailure{StoreFailure::Kind::KeyringTimeout, {}, {}, 0},
                                    base::ErrDeadlineExceeded);
}

// What one asynchronous call leaves behind for the waiting thread.
struct Pending {
    GAsyncResult* result = nullptr;
    bool expired = false;
};

void onFinished(GObject*, GAsyncResult* result, gpointer data) {
    static_cast<Pending*>(data)->result =
        static_cast<GAsyncResult*>(secretApi()->objectRef(result));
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
    const SecretApi* api = secretApi();
    if (!api) return missingLibraryError();
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    GCancellable* cancellable = api->cancellableNew();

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
        api->cancellableCancel(cancellable);
        waitUntilDoneOr(std::chrono::milliseconds(1000));
    }

    base::Error err;
    if (pending->result) {
        GError* gerr = nullptr;
        err = finish(pending->result, &gerr);
        if (gerr) {
            err = timedOut && g_error_matches(gerr, api->ioErrorQuark(), G_IO_ERROR_CANCELLED)
                      ? timeoutError()
                      : keyringError(gerr);
            g_error_free(gerr);
        }
        api->objectUnref(pending->result);
        delete pending;
    } else {
        // Still in flight: the call keeps a pointer to the record, so it stays allocated. Nothing
        // iterates the context any more, so this costs a few bytes and nothing else.
        err = timeoutError();
    }

    api->objectUnref(cancellable);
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
            secretApi()->lookup(tokenSchema(), attrs.get(), c, cb, data);
        },
        [&](GAsyncResult* result, GError** gerr) -> base::Error {
            const SecretApi* api = secretApi();
            SecretValue* value = api->lookupFinish(result, gerr);
            if (!value) return *gerr ? base::Error() : ErrNotFound;
            gsize length = 0;
            const gchar* bytes = api->valueGet(value, &length);
            secret.assign(bytes, length);
            api->valueUnref(value);
            return {};
        });
    if (err) return err;
    return secret;
}

base::Error SecretServiceStore::set(const std::string& service, const std::string& user,
                                    const std::string& secret) {
    if (base::Error err = checkSetLimits(service, secret)) return err;
    const SecretApi* api = secretApi();
    if (!api) return missingLibraryError();
    Attributes attrs = attributesFor(service, user);
    const std::string label = "tidewillow: " + user;
    SecretValue* value =
        api->valueNew(secret.data(), static_cast<gssize>(secret.size()), "text/plain");
    base::Error err = callBounded(
        limit_,
        [&](GCancellable* c, GAsyncReadyCallback cb, gpointer data) {
            api->store(tokenSchema(), attrs.get(), SECRET_COLLECTION_DEFAULT, label.c_str(), value,
                       c, cb, data);
        },
        [api](GAsyncResult* result, GError** gerr) -> base::Error {
            api->storeFinish(result, gerr);
            return {};
        });
    api->valueUnref(value);
    return err;
}

base::Error SecretServiceStore::remove(const std::string& service, const std::string& user) {
    Attributes attrs = attributesFor(service, user);
    return callBounded(
        limit_,
        [&](GCancellable* c, GAsyncReadyCallback cb, gpointer data) {
            secretApi()->clear(tokenSchema(), attrs.get(), c, cb, data);
        },
        [](GAsyncResult* result, GError** gerr) -> base::Error {
            const bool removed = secretApi()->clearFinish(result, gerr);
            return removed || *gerr ? base::Error() : ErrNotFound;
        });
}

}  // namespace session
