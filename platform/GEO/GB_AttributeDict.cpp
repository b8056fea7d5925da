/*
 * Manages the layout of one element class's attribute records and moves the data whenever that
 * layout changes. Adding, removing, widening and matching each build a list of moves, giving every
 * surviving attribute with its old place, and hand it to relayout. That assigns new offsets, asks
 * the detail for the address of each element's record pointer, and swaps in a freshly filled pool.
 * Record pointers and offsets fetched before such a change must therefore be fetched again
 * afterwards.
 */
#include "GB_AttributeDict.h"

#include "GB_Attribute.h"
#include "GB_Detail.h"
#include "GEO_AttributeOwner.h"
#include "GEO_Point.h"
#include "GEO_Primitive.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

namespace
{
// Rounds up to a multiple of 4, so 5 becomes 8 and 12 stays 12. Every attribute offset is thus a
// multiple of 4.
int
slotSize(int size)
{
    return (size + 3) & ~3;
}
} // namespace

GB_AttributeDict::GB_AttributeDict(GB_Detail *detail, int owner)
    : myDetail(detail), myOwner(owner), mySize(0)
{
}

GB_AttributeDict::~GB_AttributeDict()
{
    for (GB_Attribute *a : myAttribs)
        delete a;
}

void
GB_AttributeDict::initRecord(char *record) const
{
    if (record && mySize > 0)
        std::memcpy(record, myDefaults.data(), size_t(mySize));
}

// The elements must be exchanged along with this, as GB_Detail::swapElements does, because their
// record pointers lead into the pools swapped here.
void
GB_AttributeDict::swap(GB_AttributeDict &other)
{
    myAttribs.swap(other.myAttribs);
    myDefaults.swap(other.myDefaults);
    std::swap(mySize, other.mySize);
    myPool.swap(other.myPool);
}

GB_Attribute *
GB_AttributeDict::find(const char *name) const
{
    if (!name)
        return nullptr;
    for (GB_Attribute *a : myAttribs)
        if (std::strcmp(a->getName(), name) == 0)
            return a;
    return nullptr;
}

GB_Attribute *
GB_AttributeDict::find(const char *name, int size, GB_AttribType type) const
{
    GB_Attribute *a = find(name);
    return (a && a->getSize() == size && a->getType() == type) ? a : nullptr;
}

int
GB_AttributeDict::getOffset(const char *name, int size, GB_AttribType type) const
{
    const GB_Attribute *a = find(name, size, type);
    return a ? a->getOffset() : -1;
}

int
GB_AttributeDict::append(const char *name, int size, GB_AttribType type, const void *def,
                         int typeinfo)
{
    if (!name || !*name || size <= 0)
        return -1;
    // A name occurs once per dictionary. Asking again for the same attribute returns its offset
    // and leaves its default and type info as they were.
    if (GB_Attribute *a = find(name))
        return (a->getSize() == size && a->getType() == type) ? a->getOffset() : -1;

    std::vector<Move> moves;
    moves.reserve(myAttribs.size() + 1);
    for (GB_Attribute *a : myAttribs)
        moves.push_back({a, a->getOffset(), a->getSize()});
    GB_Attribute *na = new GB_Attribute(name, size, type, def, typeinfo);
    // Old offset -1 tells relayout there is nothing to copy, so existing elements get the default.
    // Placed last, the new attribute leaves the other offsets unchanged, though the records
    // themselves move.
    moves.push_back({na, -1, 0});
    relayout(moves);
    return na->getOffset();
}

bool
GB_AttributeDict::destroy(GB_Attribute *attrib)
{
    std::vector<Move> moves;
    bool found = false;
    for (GB_Attribute *a : myAttribs)
    {
        if (a == attrib)
            found = true;
        else
            moves.push_back({a, a->getOffset(), a->getSize()});
    }
    if (!found)
        return false;
    // Attributes behind the removed one move down: with sizes 12, 4 and 8 at offsets 0, 12 and 16,
    // removing the second puts the third at 12. The object is deleted once myAttribs no longer
    // lists it.
    relayout(moves);
    delete attrib;
    return true;
}

bool
GB_AttributeDict::destroy(const char *name, int size, GB_AttribType type)
{
    GB_Attribute *a = find(name, size, type);
    return a && destroy(a);
}

bool
GB_AttributeDict::destroy(const char *name)
{
    GB_Attribute *a = find(name);
    return a && destroy(a);
}

int
GB_AttributeDict::grow(const char *name, int old_size, GB_AttribType type, int add_size)
{
    GB_Attribute *attrib = find(name, old_size, type);
    if (!attrib || add_size < 0)
        return -1;
    if (add_size == 0)
        return attrib->getOffset();
    // The old sizes must be noted before resize, since relayout copies that many bytes and leaves
    // the default in the added ones.
    std::vector<Move> moves;
    for (GB_Attribute *a : myAttribs)
        moves.push_back({a, a->getOffset(), a->getSize()});
    attrib->resize(old_size + add_size);
    relayout(moves);
    return attrib->getOffset();
}

// Takes the model's attributes in the model's order, reusing a matching one from here with its
// values or else copying the model's, string table included. Attributes found only here follow. If
// the model has a 12-byte attribute and this one has 16 bytes under the same name, the 16-byte one
// is dropped and elements start from the model's default.
void
GB_AttributeDict::matchLayout(const GB_AttributeDict &model)
{
    std::vector<Move> moves;
    std::vector<GB_Attribute *> drop;
    std::vector<bool> used(myAttribs.size(), false);
    for (const GB_Attribute *m : model.myAttribs)
    {
        size_t i = 0;
        for (; i < myAttribs.size(); ++i)
            if (!used[i] && myAttribs[i]->matches(m->getName(), m->getSize(), m->getType()))
                break;
        if (i < myAttribs.size())
        {
            used[i] = true;
            moves.push_back({myAttribs[i], myAttribs[i]->getOffset(), myAttribs[i]->getSize()});
        }
        else
        {
            GB_Attribute *na = new GB_Attribute(*m);
            moves.push_back({na, -1, 0});
        }
    }
    for (size_t i = 0; i < myAttribs.size(); ++i)
    {
        if (used[i])
            continue;
        // A same-named attribute of another size or type gives way to the
        // model's.
        bool clash = false;
        for (const Move &mv : moves)
            if (std::strcmp(mv.myAttrib->getName(), myAttribs[i]->getName()) == 0)
                clash = true;
        if (clash)
            drop.push_back(myAttribs[i]);
        else
            moves.push_back({myAttribs[i], myAttribs[i]->getOffset(), myAttribs[i]->getSize()});
    }
    // Already in the model's order: a relayout would copy every record as it is.
    bool same = drop.empty() && moves.size() == myAttribs.size();
    int off = 0;
    for (size_t i = 0; same && i < moves.size(); ++i)
    {
        const Move &m = moves[i];
        // A new attribute fails this test through its old offset of -1. A size that is not a
        // multiple of 4 fails it too, so the relayout then runs even if the order fits.
        same = m.myAttrib == myAttribs[i] && m.myOldOffset == off &&
               slotSize(m.myOldSize) == m.myOldSize;
        off += m.myOldSize;
    }
    if (same && off == mySize)
        return;
    relayout(moves);
    for (GB_Attribute *a : drop)
        delete a;
}

void
GB_AttributeDict::clear()
{
    std::vector<Move> moves;
    // relayout empties myAttribs, so the pointers to delete are saved first.
    std::vector<GB_Attribute *> old(myAttribs);
    relayout(moves);
    for (GB_Attribute *a : old)
        delete a;
}

// Rebuilds the dictionary from moves, whose order becomes the attribute order. Each element gets a
// new record that starts as the defaults and then receives the old values. An empty list gives
// size 0 and sets every record pointer to null.
void
GB_AttributeDict::relayout(std::vector<Move> &moves)
{
    // New offsets and defaults.
    int size = 0;
    for (Move &m : moves)
        size += slotSize(m.myAttrib->getSize());
    std::vector<char> defaults(size_t(size), 0);
    myAttribs.clear();
    int off = 0;
    for (Move &m : moves)
    {
        m.myAttrib->myOffset = off;
        std::memcpy(defaults.data() + off, m.myAttrib->getDefault(), size_t(m.myAttrib->getSize()));
        myAttribs.push_back(m.myAttrib);
        off += slotSize(m.myAttrib->getSize());
    }

    // Runs of bytes to carry from each old record.
    struct Copy
    {
        int myFrom, myTo, myBytes;
    };
    std::vector<Copy> copies;
    for (const Move &m : moves)
    {
        if (m.myOldOffset < 0)
            continue;
        // The smaller size limits the copy: an attribute widened from 4 to 8 bytes carries 4, and
        // its last 4 keep the default.
        const int bytes = m.myOldSize < m.myAttrib->getSize() ? m.myOldSize : m.myAttrib->getSize();
        // Neighbours that stay neighbours share one copy: sizes 12 and 4 at old offsets 0 and 12,
        // going to 0 and 12, become a single run of 16 bytes.
        if (!copies.empty() && copies.back().myFrom + copies.back().myBytes == m.myOldOffset &&
            copies.back().myTo + copies.back().myBytes == m.myAttrib->myOffset &&
            slotSize(copies.back().myBytes) == copies.back().myBytes)
            copies.back().myBytes += bytes;
        else
            copies.push_back({m.myOldOffset, m.myAttrib->myOffset, bytes});
    }

    std::vector<char **> slots;
    if (myDetail)
        myDetail->collectAttribSlots(myOwner, slots);

    GB_RecordPool pool{size_t(size)};
    for (char **slot : slots)
    {
        char *nr = size ? static_cast<char *>(pool.alloc()) : nullptr;
        if (nr)
        {
            std::memcpy(nr, defaults.data(), size_t(size));
            // An element without a record, as when the dictionary was empty, keeps the plain
            // defaults.
            if (*slot)
                for (const Copy &c : copies)
                    std::memcpy(nr + c.myTo, *slot + c.myFrom, size_t(c.myBytes));
        }
        *slot = nr;
    }
    // The old records had to live until every value was copied. After the swap the local pool
    // holds them and takes them along on return.
    myPool.swap(pool);
    myDefaults.swap(defaults);
    mySize = size;
}

int64
GB_AttributeDict::getMemoryUsage() const
{
    int64 mem = sizeof(*this) + int64(myDefaults.capacity()) + myPool.getMemoryUsage();
    for (const GB_Attribute *a : myAttribs)
        mem += a->getMemoryUsage();
    return mem;
}

// Values are taken in primitive order, then vertex order: a point whose vertices hold 2 in
// primitive 0 and 5 in primitive 3 gets 2.
bool
GB_AttributeDict::demoteAttrib(GB_Attribute *attrib)
{
    if (myOwner != GEO_VERTEX_DICT || !attrib ||
        std::find(myAttribs.begin(), myAttribs.end(), attrib) == myAttribs.end())
        return false;
    GB_AttributeDict &pts = myDetail->pointAttribs();
    // Tested before append, which would otherwise accept an identical point attribute and let its
    // values be overwritten.
    if (pts.find(attrib->getName()))
        return false;
    const std::string name = attrib->getName();
    const int size = attrib->getSize();
    const GB_AttribType type = attrib->getType();
    const int pt_off =
        pts.append(name.c_str(), size, type, attrib->getDefault(), attrib->getTypeInfo());
    if (pt_off < 0)
        return false;
    GB_Attribute *pa = pts.find(name.c_str());
    // Adding the strings in table order to an empty table keeps their numbers, so the indices
    // copied below still name the same text.
    for (int s = 0; s < attrib->getIndexSize(); ++s)
        pa->addIndex(attrib->getIndex(s));
    const int off = attrib->getOffset();
    std::vector<char> done(size_t(myDetail->getNumPoints()), 0);
    for (int i = 0, n = myDetail->getNumPrimitives(); i < n; ++i)
    {
        const GEO_Primitive *prim = myDetail->primitives()(i);
        for (int v = 0, nv = prim->getVertexCount(); v < nv; ++v)
        {
            const GEO_Vertex &vtx = prim->getVertex(v);
            GEO_Point *pt = vtx.getPt();
            // done is indexed by point number, so numbers must match positions in the point list.
            if (!pt || done[size_t(pt->getNum())])
                continue;
            done[size_t(pt->getNum())] = 1;
            std::memcpy(pt->castAttribData<char>(pt_off),
                        static_cast<const char *>(vtx.getAttribData()) + off, size_t(size));
        }
    }
    return destroy(attrib);
}
