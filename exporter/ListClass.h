/*
 * Keeps pointers in the order they were appended, with a tail pointer so that append() need not
 * walk the list. first(), next() and get() share one cursor: a walk starts with first() and goes
 * on with next() until null, and a get() in between moves the place where next() continues. A
 * stored null item looks the same as the end of the list.
 */
#pragma once

#include <cassert>
#include <memory>

// A singly linked list of borrowed pointers with a cursor for iteration and lookup. The list owns
// its nodes, not its items.
template <typename T> class ListClass
{
  public:
    ListClass() = default;
    ListClass(const ListClass&) = delete;
    ListClass& operator=(const ListClass&) = delete;
    ~ListClass() { clear(); }

    void append(T* item)
    {
        auto node = std::make_unique<Node>(Node{nullptr, item});
        Node* added = node.get();
        if (m_tail == nullptr)
        {
            m_head = std::move(node);
            // The cursor lands on the first item, so next() without a first() skips that item and
            // answers the second.
            m_cursor = added;
        }
        else
        {
            m_tail->next = std::move(node);
        }
        m_tail = added;
    }

    T* first()
    {
        m_cursor = m_head.get();
        return m_cursor != nullptr ? m_cursor->item : nullptr;
    }

    T* next()
    {
        assert(m_tail == nullptr || m_tail->next == nullptr);
        // At the end the cursor stays on the last node, so an item appended later is reached by
        // another next().
        if (m_cursor == nullptr || m_cursor->next == nullptr)
        {
            return nullptr;
        }
        m_cursor = m_cursor->next.get();
        return m_cursor->item;
    }

    T* get(int index)
    {
        assert(m_tail == nullptr || m_tail->next == nullptr);
        if (index < 0 || m_head == nullptr)
        {
            return nullptr;
        }
        m_cursor = m_head.get();
        for (int i = 0; i < index; ++i)
        {
            // An index past the end answers null but leaves the cursor on the last node.
            if (m_cursor->next == nullptr)
            {
                return nullptr;
            }
            m_cursor = m_cursor->next.get();
        }
        return m_cursor->item;
    }

    void clear()
    {
        // Unlink node by node so a long list does not recurse through its destructors.
        while (m_head != nullptr)
        {
            m_head = std::move(m_head->next);
        }
        m_tail = nullptr;
        m_cursor = nullptr;
    }

  private:
    struct Node
    {
        std::unique_ptr<Node> next;
        T* item;
    };

    std::unique_ptr<Node> m_head;
    Node* m_tail = nullptr;
    Node* m_cursor = nullptr;
};
