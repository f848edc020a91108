#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/OperationArg.h"

namespace engine {

/// One field of a component class, set from scene files by name.
struct FieldInfo {
    std::string name;
    std::function<std::optional<std::string>(Component&, const Json&, LoadContext&)> read;
    std::function<Json(const Component&)> write;
};

/// One operation that controls and events call by name.
struct OperationInfo {
    std::string name;
    ArgKind arg = ArgKind::None;
    std::function<void(Component&, const OperationArg&)> call;
};

/// The reflected description of one component class.
class TypeInfo {
public:
    std::string name;
    std::type_index type = typeid(void);
    const void* key = nullptr;  ///< typeKey() of the class
    std::uint32_t hooks = 0;
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldInfo> fields;
    std::vector<OperationInfo> operations;

    [[nodiscard]] const FieldInfo* field(std::string_view fieldName) const;
    [[nodiscard]] const OperationInfo* operation(std::string_view operationName) const;
};

template <class T>
class TypeBuilder;

/// Every component class that scene files may name. Each folder has one
/// explicit registration function that adds its classes (no self-registering
/// statics: a static library would drop them silently).
class TypeRegistry {
public:
    template <class T>
    TypeBuilder<T> add(std::string name);

    [[nodiscard]] const TypeInfo* find(std::string_view name) const;
    [[nodiscard]] const TypeInfo* find(std::type_index type) const;
    /// A new component of the named class with its type info set, or nullptr.
    [[nodiscard]] std::unique_ptr<Component> create(std::string_view name) const;
    [[nodiscard]] std::vector<std::string> names() const;

private:
    template <class T>
    friend class TypeBuilder;
    TypeInfo& insert(std::string name, std::type_index type);

    std::vector<std::unique_ptr<TypeInfo>> types_;
    /// Looked up by name for every component a scene file names: hashed, and
    /// by a string_view without building a string.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view>{}(name); }
    };
    std::unordered_map<std::string, TypeInfo*, NameHash, std::equal_to<>> byName_;
    std::map<std::type_index, TypeInfo*> byType_;
};

/// Chain of field and operation registrations for one class:
///   registry.add<gamemanager>("gamemanager")
///       .field("respawnPos", &gamemanager::respawnPos)
///       .operation("StartGameMethod", &gamemanager::StartGameMethod);
template <class T>
class TypeBuilder {
public:
    TypeBuilder(TypeRegistry& registry, TypeInfo& info) : registry_(registry), info_(info) {}

    /// Takes over the fields and operations of an already registered base class.
    template <class Base>
    TypeBuilder& base() {
        static_assert(std::is_base_of_v<Base, T>);
        if (const TypeInfo* b = registry_.find(std::type_index(typeid(Base)))) {
            info_.fields.insert(info_.fields.end(), b->fields.begin(), b->fields.end());
            info_.operations.insert(info_.operations.end(), b->operations.begin(),
                                    b->operations.end());
        }
        return *this;
    }

    template <class Owner, class V>
    TypeBuilder& field(std::string name, V Owner::*member) {
        static_assert(std::is_base_of_v<Owner, T>);
        FieldInfo f;
        f.name = std::move(name);
        f.read = [member](Component& c, const Json& j, LoadContext& ctx) {
            return FieldCodec<V>::read(static_cast<T&>(c).*member, j, ctx);
        };
        f.write = [member](const Component& c) {
            return FieldCodec<V>::write(static_cast<const T&>(c).*member);
        };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    /// A field read and written through the class's accessors, for a value
    /// whose change the class must notice (a collider's centre).
    template <class Owner, class V>
    TypeBuilder& field(std::string name, V (Owner::*get)() const, void (Owner::*set)(V)) {
        static_assert(std::is_base_of_v<Owner, T>);
        FieldInfo f;
        f.name = std::move(name);
        f.read = [get, set](Component& c, const Json& j, LoadContext& ctx) {
            T& self = static_cast<T&>(c);
            V value = (self.*get)();
            auto error = FieldCodec<V>::read(value, j, ctx);
            if (!error) (self.*set)(value);
            return error;
        };
        f.write = [get](const Component& c) { return FieldCodec<V>::write((static_cast<const T&>(c).*get)()); };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    /// Registers `void op()`, `void op(std::string)`, `void op(Object&)`
    /// (a transform), or `Sequence op()` which is started as a sequence.
    template <class Owner, class R, class... A>
    TypeBuilder& operation(std::string name, R (Owner::*method)(A...)) {
        static_assert(std::is_base_of_v<Owner, T>);
        static_assert(sizeof...(A) <= 1, "operations take no argument or one");
        OperationInfo op;
        op.name = std::move(name);
        op.arg = argKindOf<A...>();
        op.call = [method](Component& c, const OperationArg& arg) {
            T& self = static_cast<T&>(c);
            if constexpr (std::is_same_v<R, Sequence>) {
                self.startSequence(invokeWith<A...>(self, method, arg));
            } else {
                invokeWith<A...>(self, method, arg);
            }
        };
        info_.operations.push_back(std::move(op));
        return *this;
    }

private:
    template <class... A>
    static constexpr ArgKind argKindOf() {
        if constexpr (sizeof...(A) == 0) {
            return ArgKind::None;
        } else {
            using Arg = std::remove_cvref_t<std::tuple_element_t<0, std::tuple<A...>>>;
            if constexpr (std::is_same_v<Arg, std::string> || std::is_same_v<Arg, std::string_view>) {
                return ArgKind::String;
            } else {
                static_assert(std::is_same_v<Arg, Object> || std::is_same_v<Arg, Object*> ||
                                  std::is_same_v<Arg, Ref<Object>>,
                              "an operation argument is a string or a transform");
                return ArgKind::Object;
            }
        }
    }

    template <class... A, class Method>
    static decltype(auto) invokeWith(T& self, Method method, const OperationArg& arg) {
        if constexpr (sizeof...(A) == 0) {
            return (self.*method)();
        } else {
            using Arg = std::remove_cvref_t<std::tuple_element_t<0, std::tuple<A...>>>;
            if constexpr (std::is_same_v<Arg, std::string> || std::is_same_v<Arg, std::string_view>) {
                return (self.*method)(arg.text);
            } else if constexpr (std::is_same_v<Arg, Object>) {
                return (self.*method)(*arg.object.get());
            } else if constexpr (std::is_same_v<Arg, Object*>) {
                return (self.*method)(arg.object.get());
            } else {
                return (self.*method)(arg.object);
            }
        }
    }

    TypeRegistry& registry_;
    TypeInfo& info_;
};

template <class T>
TypeBuilder<T> TypeRegistry::add(std::string name) {
    static_assert(std::is_base_of_v<Component, T>);
    TypeInfo& info = insert(std::move(name), std::type_index(typeid(T)));
    info.hooks = hookMaskOf<T>();
    info.key = typeKey<T>();
    const TypeInfo* self = &info;
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
        info.create = [self]() -> std::unique_ptr<Component> {
            auto component = std::make_unique<T>();
            component->setHooks(self->hooks);
            component->setTypeInfo(self);
            return component;
        };
    }
    return TypeBuilder<T>(*this, info);
}

}  // namespace engine
