#pragma once

#include <memory>

// Lists of borrowed pointers with a built-in cursor: first() and next() walk it. The lists never
// own their items, only their nodes; items are never null.

// Singly linked: append at the tail.
template <typename T> class CList
{
  public:
    CList() = default;
    CList(const CList&) = delete;
    CList& operator=(const CList&) = delete;
    ~CList() { removeAll(); }

    void append(T* item)
    {
        auto node = std::make_unique<Node>(Node{nullptr, item});
        Node* added = node.get();
        if (m_tail == nullptr)
        {
            m_head = std::move(node);
            m_cursor = added;
        }
        else
        {
            m_tail->next = std::move(node);
        }
        m_tail = added;
    }

    // The head's item, or null for an empty list; the cursor moves to the head.
    T* first()
    {
        m_cursor = m_head.get();
        return m_cursor != nullptr ? m_cursor->item : nullptr;
    }

    // The item after the cursor, or null at the end, where the cursor stays on the last node.
    T* next()
    {
        if (m_cursor == nullptr || m_cursor->next == nullptr)
        {
            return nullptr;
        }
        m_cursor = m_cursor->next.get();
        return m_cursor->item;
    }

    // The item under the cursor, or null when there is none.
    T* current() const { return m_cursor != nullptr ? m_cursor->item : nullptr; }

    // Unlinks the first node holding the item and leaves the cursor on its successor (null when it
    // was the last), so a walk that removes goes on with current(), not next(). When the item is
    // absent the cursor ends null. found, when given, says which happened.
    void remove(const T* item, bool* found = nullptr)
    {
        Node* before = nullptr;
        Node* node = m_head.get();
        while (node != nullptr && node->item != item)
        {
            before = node;
            node = node->next.get();
        }
        if (found != nullptr)
        {
            *found = node != nullptr;
        }
        if (node == nullptr)
        {
            m_cursor = nullptr;
            return;
        }
        if (node == m_tail)
        {
            m_tail = before;
        }
        std::unique_ptr<Node>& owner = before != nullptr ? before->next : m_head;
        owner = std::move(node->next); // frees the node
        m_cursor = owner.get();
    }

    void clear() { removeAll(); }

    void removeAll()
    {
        // Unlink node by node so a long list does not unwind recursively.
        while (m_head != nullptr)
        {
            m_head = std::move(m_head->next);
        }
        m_tail = nullptr;
        m_cursor = nullptr;
    }

    bool isEmpty() const { return m_head == nullptr; }

  private:
    struct Node
    {
        std::unique_ptr<Node> next;
        T* item;
    };

  public:
    // Walks the items without touching the cursor.
    class ConstIterator
    {
      public:
        explicit ConstIterator(const Node* node) : m_node(node) {}
        T* operator*() const { return m_node->item; }
        ConstIterator& operator++()
        {
            m_node = m_node->next.get();
            return *this;
        }
        bool operator!=(const ConstIterator& other) const { return m_node != other.m_node; }

      private:
        const Node* m_node;
    };
    ConstIterator begin() const { return ConstIterator(m_head.get()); }
    ConstIterator end() const { return ConstIterator(nullptr); }

    bool contains(const T* item) const
    {
        for (const T* held : *this)
        {
            if (held == item)
            {
                return true;
            }
        }
        return false;
    }

  private:
    std::unique_ptr<Node> m_head;
    Node* m_tail = nullptr;
    Node* m_cursor = nullptr;
};

// Doubly linked: append at the tail, push at the front, remove the node under the cursor.
template <typename T> class CPtrList
{
  public:
    CPtrList() = default;
    CPtrList(const CPtrList&) = delete;
    CPtrList& operator=(const CPtrList&) = delete;
    ~CPtrList() { removeAll(); }

    void append(T* item)
    {
        auto node = std::make_unique<Node>(Node{nullptr, m_tail, item});
        Node* added = node.get();
        if (m_tail == nullptr)
        {
            m_head = std::move(node);
            m_cursor = added;
        }
        else
        {
            m_tail->next = std::move(node);
        }
        m_tail = added;
    }

    // The new node becomes the head and the cursor.
    void pushFront(T* item)
    {
        auto node = std::make_unique<Node>(Node{std::move(m_head), nullptr, item});
        m_cursor = node.get();
        if (node->next != nullptr)
        {
            node->next->previous = node.get();
        }
        else
        {
            m_tail = node.get();
        }
        m_head = std::move(node);
    }

    T* first()
    {
        m_cursor = m_head.get();
        return m_cursor != nullptr ? m_cursor->item : nullptr;
    }

    T* next()
    {
        if (m_cursor == nullptr || m_cursor->next == nullptr)
        {
            return nullptr;
        }
        m_cursor = m_cursor->next.get();
        return m_cursor->item;
    }

    // Removes the node under the cursor and moves the cursor to the node before it, or to the
    // head when it had none. False, and nothing changes, when there is no cursor.
    bool removeCurrent()
    {
        Node* removed = m_cursor;
        if (removed == nullptr)
        {
            return false;
        }
        Node* previous = removed->previous;
        std::unique_ptr<Node>& owner = previous != nullptr ? previous->next : m_head;
        if (removed->next != nullptr)
        {
            removed->next->previous = previous;
        }
        else
        {
            m_tail = previous;
        }
        owner = std::move(removed->next); // frees the removed node
        m_cursor = previous != nullptr ? previous : m_head.get();
        return true;
    }

    void removeAll()
    {
        while (m_head != nullptr)
        {
            m_head = std::move(m_head->next);
        }
        m_tail = nullptr;
        m_cursor = nullptr;
    }

    // The item under the cursor, or null when there is none.
    T* current() const { return m_cursor != nullptr ? m_cursor->item : nullptr; }
    bool isEmpty() const { return m_head == nullptr; }

  private:
    struct Node
    {
        std::unique_ptr<Node> next;
        Node* previous;
        T* item;
    };

    std::unique_ptr<Node> m_head;
    Node* m_tail = nullptr;
    Node* m_cursor = nullptr;
};
