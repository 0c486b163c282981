/*
 * Feeds the parser's SAX events to a builder that assembles one list element at a time and hands
 * it to the callback. The outermost array is never stored; it only switches the builder into the
 * list. Each value is placed in the innermost open container, and when none is open the element is
 * complete. For [[1,2],3] the callback gets [1,2] when the inner array closes, then 3.
 */
#include "utils/JsonArrayReader.h"

#include <vector>

#include "utils/FormatError.h"

namespace {
// Builds each element of the top-level list as the DOM parser would, one at a time.
class ElementBuilder
{
public:
    explicit ElementBuilder(const std::function<void(Json &&)> &use) : _use(use) {}

    bool null() { return value(nullptr); }
    bool boolean(bool v) { return value(v); }
    bool number_integer(Json::number_integer_t v) { return value(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return value(v); }
    bool number_float(Json::number_float_t v, const Json::string_t &) { return value(v); }
    bool string(Json::string_t &v) { return value(std::move(v)); }
    bool binary(Json::binary_t &v) { return value(Json::binary(std::move(v))); }
    bool start_object(std::size_t) { return open(Json::object()); }
    bool start_array(std::size_t)
    {
        // Only the first array can be the list itself; later ones are elements or parts of them.
        if (!_inList && !_listDone) {
            _inList = true;
            return true;
        }
        return open(Json::array());
    }
    bool key(Json::string_t &name)
    {
        // A repeated key returns the existing member, so the last value wins and keeps the first
        // one's position.
        _slot = &(*_open.back())[name];
        return true;
    }
    bool end_object() { return close(); }
    bool end_array()
    {
        // With no container open, this bracket closes the list itself.
        if (_open.empty()) {
            _inList = false;
            _listDone = true;
            return true;
        }
        return close();
    }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &e)
    {
        throw FormatError(std::string("invalid JSON: ") + e.what());
    }

private:
    // Returns where the value now lives, so open() can go on filling it there.
    template<typename Value>
    Json *place(Value &&v)
    {
        // Rejects a scalar or object at the top level, which arrives before any array has started.
        if (!_inList)
            throw FormatError(QStringLiteral("the JSON text is not a list"));
        if (_open.empty()) {
            _element = Json(std::forward<Value>(v));
            return &_element;
        }
        Json &parent = *_open.back();
        if (parent.is_array()) {
            parent.emplace_back(std::forward<Value>(v));
            return &parent.back();
        }
        *_slot = Json(std::forward<Value>(v));
        return _slot;
    }
    template<typename Value>
    bool value(Value &&v)
    {
        place(std::forward<Value>(v));
        if (_open.empty())
            hand();
        return true;
    }
    bool open(Json &&container)
    {
        _open.push_back(place(std::move(container)));
        return true;
    }
    bool close()
    {
        _open.pop_back();
        if (_open.empty())
            hand();
        return true;
    }
    void hand()
    {
        _use(std::move(_element));
        // A moved-from value is replaced so that the next element starts from a fresh null.
        _element = Json();
    }

    const std::function<void(Json &&)> &_use;
    Json _element;
    // The pointers stay valid because only the innermost container grows: a reallocation can move
    // closed siblings, not a container that is still open.
    std::vector<Json *> _open; // the containers being filled, innermost last
    Json *_slot = nullptr;     // the member a key has just named
    bool _inList = false;
    bool _listDone = false;
};
} // namespace

void JsonArrayReader::forEach(QByteArrayView text, const std::function<void(Json &&element)> &use)
{
    // The builder keeps a reference to `use`, which therefore has to last until parsing ends.
    ElementBuilder builder(use);
    Json::sax_parse(text.begin(), text.end(), &builder);
}
