#pragma once
// Holds one stock filter of a graph, made by its class id.
#include <string>

#include "KwDshowGraph.h"

class CDShowFilter
{
public:
    CDShowFilter(IGraphBuilder* aGraph, const CLSID& aClass);
    // Takes the filter out of the graph and releases it.
    ~CDShowFilter();
    CDShowFilter(const CDShowFilter&) = delete;
    CDShowFilter& operator=(const CDShowFilter&) = delete;

    // Makes the filter and, when asked, adds it to the graph; on a failure nothing is left.
    bool Create(bool aAddToGraph);
    // The aIndex-th pin of the direction, not AddRef'ed; null when there is none.
    IPin* GetPin(bool aInput, int aIndex);
    IBaseFilter* Filter() const { return m_filter; }

private:
    void Destroy();

    IGraphBuilder* m_graph;
    CLSID m_class;
    IBaseFilter* m_filter = nullptr;
    bool m_added = false;
    std::u16string m_name; // up to 256 characters; empty here
};
