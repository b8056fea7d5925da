	CorvaneGeometry 2 ascii
counts 24 6
attributes point 0
attributes vertex 0
attributes primitive 0
attributes detail 0
detail
points
0 20 30 1
0 20 0 1
0 0 30 1
0 0 0 1
10 20 0 1
10 20 30 1
10 0 0 1
10 0 30 1
0 0 30 1
0 0 0 1
10 0 30 1
10 0 0 1
0 20 0 1
0 20 30 1
10 20 0 1
10 20 30 1
10 0 0 1
0 0 0 1
10 20 0 1
0 20 0 1
0 0 30 1
10 0 30 1
0 20 30 1
10 20 30 1
primitives
32 0 4 2 2 4 0 2 1 4 0 0 30 30
2 1 4 -20 -20 0 0
1
counts 8 4
attributes point 0
attributes vertex 0
attributes primitive 0
attributes detail 0
detail
points
1 0 1 1
1 1 1 1
1 1 1 1
0 1 1 1
0 1 1 1
0 0 1 1
0 0 1 1
1 0 1 1
primitives
2 0 2 0 2 1 4 0 0 20 20
0 1
2 0 2 0 2 1 4 0 0 30 30
2 3
2 0 2 0 2 1 4 0 0 20 20
4 5
2 0 2 0 2 1 4 0 0 30 30
6 7
pointgroups 0
primitivegroups 0
end
regions 1
0 4 0 0 20 1 0 30 2 0 20 3 0 30
0 1 2 3
32 0 4 2 2 4 0 2 1 4 0 0 30 30
2 1 4 -20 -20 0 0
1
counts 8 4
attributes point 0
attributes vertex 0
attributes primitive 0
attributes detail 0
detail
points
1 1 1 1
0 1 1 1
0 1 1 1
0 0 1 1
0 0 1 1
1 0 1 1
1 0 1 1
1 1 1 1
primitives
2 0 2 0 2 1 4 0 0 30 30
0 1
2 0 2 0 2 1 4 0 0 20 20
2 3
2 0 2 0 2 1 4 0 0 30 30
4 5
2 0 2 0 2 1 4 0 0 20 20
6 7
pointgroups 0
primitivegroups 0
end
regions 1
0 4 0 0 30 1 0 20 2 0 30 3 0 20
4 5 6 7
32 0 4 2 2 4 0 2 1 4 0 0 30 30
2 1 4 0 0 10 10
1
counts 8 4
attributes point 0
attributes vertex 0
attributes primitive 0
attributes detail 0
detail
points
0 0 1 1
1 0 1 1
1 0 1 1
1 1 1 1
1 1 1 1
0 1 1 1
0 1 1 1
0 0 1 1
primitives
2 0 2 0 2 1 4 0 0 30 30
0 1
2 0 2 0 2 1 4 0 0 10 10
2 3
2 0 2 0 2 1 4 0 0 30 30
4 5
2 0 2 0 2 1 4 0 0 10 10
6 7
pointgroups 0
primitivegroups 0
end
regions 1
0 4 0 0 30 1 0 10 2 0 30 3 0 10
8 9 10 11
32 0 4 2 2 4 0 2 1 4 0 0 30 30
2 1 4 0 0 10 10
1
counts 8 4
attributes point 0
attributes vertex 0
attributes primitive 0
attributes detail 0
detail
points
0 1 1 1
0 0 1 1
0 0 1 1
1 0 1 1
1 0 1 1
1 1 1 1
1 1 1 1
0 1 1 1
primitives
2 0 2 0 2 1 4 0 0 10 10
0 1
2 0 2 0 2 1 4 0 0 30 30
2 3
2 0 2 0 2 1 4 0 0 10 10
4 5
2 0 2 0 2 1 4 0 0 30 30
6 7
pointgroups 0
primitivegroups 0
end
regions 1
0 4 0 0 10 1 0 30 2 0 10 3 0 30
12 13 14 15
32 0 4 2 2 4 0 2 1 4 0 0 10 10
2 1 4 0 0 20 20
1
counts 8 4
attributes point 0
attributes vertex 0
attributes primitive 0
attributes detail 0
detail
points
0 0 1 1
1 0 1 1
1 0 1 1
1 1 1 1
1 1 1 1
0 1 1 1
0 1 1 1
0 0 1 1
primitives
2 0 2 0 2 1 4 0 0 10 10
0 1
2 0 2 0 2 1 4 0 0 20 20
2 3
2 0 2 0 2 1 4 0 0 10 10
4 5
2 0 2 0 2 1 4 0 0 20 20
6 7
pointgroups 0
primitivegroups 0
end
regions 1
0 4 0 0 10 1 0 20 2 0 10 3 0 20
16 17 18 19
32 0 4 2 2 4 0 2 1 4 0 0 10 10
2 1 4 0 0 20 20
1
counts 8 4
attributes point 0
attributes vertex 0
attributes primitive 0
attributes detail 0
detail
points
0 1 1 1
0 0 1 1
0 0 1 1
1 0 1 1
1 0 1 1
1 1 1 1
1 1 1 1
0 1 1 1
primitives
2 0 2 0 2 1 4 0 0 20 20
0 1
2 0 2 0 2 1 4 0 0 10 10
2 3
2 0 2 0 2 1 4 0 0 20 20
4 5
2 0 2 0 2 1 4 0 0 10 10
6 7
pointgroups 0
primitivegroups 0
end
regions 1
0 4 0 0 20 1 0 10 2 0 20 3 0 10
20 21 22 23
pointgroups 0
primitivegroups 2
"igesgroup" 0 0
"iges_level_0" 0 6 0 1 2 3 4 5
end
