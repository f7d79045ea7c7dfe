// Frees a binary tree of records made with new, without recursion, so that a
// deep or one-sided tree costs no stack: a left child is rotated up until the
// node has none, then the node goes and its right subtree takes its place.
// Left and Right name the two links (for a bead tree, its child list is the
// left subtree and its sibling chain the right one).
#pragma once

template <class Node, Node* Node::*Left, Node* Node::*Right>
void FreeTreeByRotation(Node* node)
{
    while (node != nullptr) {
        if (Node* left = node->*Left) {
            node->*Left = left->*Right;
            left->*Right = node;
            node = left;
        } else {
            Node* right = node->*Right;
            delete node;
            node = right;
        }
    }
}
