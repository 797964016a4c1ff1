// A system library opened when it is first needed rather than at the
// program's start: speech, HEIF pictures and the keychain pull in dozens of
// libraries (voices, codecs, the sound server's client) that most runs never
// use, and the dynamic loader would map and relocate every one of them
// before the window could show. The functions are looked up by name with
// the types of the library's own header.
#pragma once

#include <QString>

#include <initializer_list>
#include <mutex>
#include <vector>

class LazyLibrary {
public:
    // `names`: the library's file names (sonames), the first one that opens
    // wins; `package`: the Debian package that brings it, for the message.
    LazyLibrary(std::initializer_list<const char*> names, const char* package);
    LazyLibrary(const LazyLibrary&) = delete;
    LazyLibrary& operator=(const LazyLibrary&) = delete;

    // Opens the library on the first call (from any thread); whether it is
    // there. A missing library is logged once, naming its package.
    bool load();
    // The function `name` of the loaded library, or null (logged).
    void* symbol(const char* name);
    // Sets `function` to the library's function of that name; false when
    // the library or the function is missing.
    template <typename Function> bool resolve(Function*& function, const char* name) {
        function = reinterpret_cast<Function*>(symbol(name));
        return function != nullptr;
    }
    // Why the library could not be used, for a log or an alert.
    QString failure() const { return m_failure; }

private:
    std::vector<const char*> m_names;
    const char* m_package;
    std::once_flag m_once;
    void* m_handle = nullptr;
    QString m_failure;
};

// Declares a pointer named after a function of a library's header, with
// its type: LAZY_FUNCTION(flite_init) gives `decltype(&::flite_init) flite_init`.
#define LAZY_FUNCTION(name) decltype(&::name) name = nullptr
// Resolves the member LAZY_FUNCTION(name) of `into` from `library` by the
// same name: LAZY_RESOLVE(file, found, flite_init).
#define LAZY_RESOLVE(library, into, name) (library).resolve((into).name, #name)
